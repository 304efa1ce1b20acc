// The worker job behind inspect's mouse areas, and the asking side. The answer is reply lines:
//   image TEXT                  one line of the image-record dump
//   areas ADDRESS COUNT         the list's address and its record count (0: no list)
//   area HEX                    one 44-byte MouseArea record, two hex digits a byte
#include "mouse_area_job.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "gauge_host.h"
#include "inspect.h"
#include "worker.h"

namespace cli {
namespace {

// Bytes go out in memory order without separators: a 32-bit 5 becomes "05000000", and a 44-byte
// record 88 digits.
std::string hexBytes(const void* data, size_t size) {
  std::string out;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    out += pair;
  }
  return out;
}

// Undoes hexBytes. The length must match exactly; on a bad digit it returns false with the earlier
// bytes already written.
bool fromHex(const std::string& text, void* data, size_t size) {
  if (text.size() != size * 2) return false;
  auto* bytes = static_cast<uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    unsigned value = 0;
    // sscanf alone would skip a blank or take a sign, so " 7" or "+7" would pass as a byte.
    if (!std::isxdigit(static_cast<unsigned char>(text[2 * i])) ||
        !std::isxdigit(static_cast<unsigned char>(text[2 * i + 1])) ||
        std::sscanf(text.c_str() + 2 * i, "%2X", &value) != 1)
      return false;
    bytes[i] = static_cast<uint8_t>(value);
  }
  return true;
}

int job(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"one module"};
  std::string error;
  auto module = host::Module::load(args[0], error);
  if (!module) return failure(error);
  host::Host host(*module);
  if (!host.run({host::Routine::Install})) return failure(host.faultLine());
  std::istringstream images(host::dumpImages(host));
  for (std::string line; std::getline(images, line);) sendReply("image " + line);
  // Sent even when there is no list, since installedGauge rejects an answer without this line. The
  // address belongs to the worker's memory and serves the asking side only as a number.
  sendReply("areas " + host::formatHex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host.mouseAreas())), 8) +
            " " + std::to_string(host.mouseAreaCount()));
  for (size_t i = 0; i < host.mouseAreaCount(); ++i)
    sendReply("area " + hexBytes(&host.mouseAreas()[i], sizeof(gauge::MouseArea)));
  // A fault in Kill comes after the replies are out; the non-zero status makes installedGauge drop
  // them.
  if (!host.run({host::Routine::Kill})) return failure(host.faultLine());
  return 0;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

const Verb kMouseAreasJob{
    .name = "mouse-areas",
    .usage = "MODULE.gau",
    .summary = "the worker's job: Install, the image records and the mouse-area list, Kill",
    .details = "",
    .run = job,
};

// `out` is untouched when the worker fails and may be half filled when a reply is malformed, so
// use it only after a 0.
int installedGauge(const std::string& path, InstalledGauge& out) {
  std::vector<std::string> replies;
  const int status = superviseWorker({kMouseAreasJob.name, path}, &replies);
  if (status != 0) return status;
  out = InstalledGauge();
  bool sawAreas = false;
  size_t count = 0;
  for (const std::string& reply : replies) {
    // Stays false for an unknown prefix or a line out of order, which rejects the whole answer.
    bool ok = false;
    if (reply.rfind("image ", 0) == 0 && !sawAreas) {
      out.imageLines.push_back(reply.substr(6));
      ok = true;
    } else if (reply.rfind("areas ", 0) == 0 && !sawAreas) {
      unsigned address = 0;
      char rest = 0;
      unsigned long records = 0;
      // Exactly two fields must convert: "0x10003000 4" gives 2, while "0x10003000 4x" also fills
      // `rest` and gives 3. Count and address must be both zero or both non-zero.
      ok = std::sscanf(reply.c_str() + 6, "0x%8X %lu%c", &address, &records, &rest) == 2 &&
           records < 4096 && (records == 0) == (address == 0);
      out.mouseAreaList = address;
      count = records;
      sawAreas = true;
    } else if (reply.rfind("area ", 0) == 0 && sawAreas && out.mouseAreas.size() < count) {
      gauge::MouseArea area{};
      ok = fromHex(reply.substr(5), &area, sizeof area);
      out.mouseAreas.push_back(area);
    }
    if (!ok) return failure(baseName(path) + ": Install: the worker answered with a malformed reply");
  }
  // The loop refuses surplus records; this catches too few, such as 3 after a count of 4.
  if (!sawAreas || out.mouseAreas.size() != count)
    return failure(baseName(path) + ": Install: the worker answered with a malformed reply");
  return 0;
}

}  // namespace cli
