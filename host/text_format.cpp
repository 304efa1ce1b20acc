// How the host writes numbers, addresses and calls in errors, traces and dumps.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "gauge_host.h"

namespace host {

std::string formatDouble(double value) {
  // The sign of a NaN shows only in its sign bit, since value < 0 is false for every NaN.
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char text[64];
  // The shortest text that reads back as the same double.
  auto result = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating zero, so the string is built from the range it filled. The
  // shortest form of a double takes at most 24 characters, well within the buffer.
  return std::string(text, result.ptr);
}

std::string formatHex(uint32_t value, int digits) {
  char text[16];
  // The * takes the minimum width from digits: 0x2A with 8 digits gives "0x0000002A". A value
  // needing more digits than asked for is written in full.
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string formatAddress(uintptr_t address) {
  if (address == 0) return "NULL";
  // Only the low 32 bits are written, whatever the width of uintptr_t.
  return formatHex(static_cast<uint32_t>(address), 8);
}

std::string slotName(uint32_t slot) {
  // A null name means the slot has none, and the number stands in for it.
  if (const char* name = gauge::serviceName(slot)) return name;
  return "slot " + std::to_string(slot);
}

std::string HostCall::text() const {
  std::string out = slotName(slot) + "(";
  // Arguments of this one service are written in decimal; those of other slots are written as
  // eight hex digits.
  const bool numbers = slot == static_cast<uint32_t>(gauge::ServiceSlot::SendEvent);
  for (size_t i = 0; i < args.size(); ++i) {
    if (i != 0) out += ", ";
    // The cast brings back the sign of the second argument: 0xFFFFFFFF is written as -1, while the
    // event number stays unsigned.
    if (numbers) {
      // Event number, then the signed lever value.
      out += i == 1 ? std::to_string(static_cast<int32_t>(args[i])) : std::to_string(args[i]);
    } else {
      out += formatHex(args[i], 8);
    }
  }
  return out + ")";
}

std::string Click::text() const {
  char line[200];
  // A negative area means that no mouse area was hit, so box, relative, flags and result are left
  // out of the line.
  if (area < 0) {
    std::snprintf(line, sizeof line, "click (%d,%d): outside every mouse area, nothing called",
                  static_cast<int>(point.x), static_cast<int>(point.y));
    return line;
  }
  std::snprintf(line, sizeof line,
                "click (%d,%d): MouseArea[%d] box (%d,%d,%d,%d) at (%d,%d), flags 0x%08X, returned %d",
                static_cast<int>(point.x), static_cast<int>(point.y), area, static_cast<int>(box.x),
                static_cast<int>(box.y), static_cast<int>(box.width), static_cast<int>(box.height),
                static_cast<int>(relative.x), static_cast<int>(relative.y),
                static_cast<unsigned>(flags), static_cast<int>(result));
  return line;
}

std::string ResourceName::text() const {
  // A name takes precedence over the id, and its quotes keep a resource named "12" apart from the
  // one with id 12.
  if (!name.empty()) return "\"" + name + "\"";
  return std::to_string(id);
}

}  // namespace host
