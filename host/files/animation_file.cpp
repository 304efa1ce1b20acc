// Animated PNG files through apngasm.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "files/animation_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "common/child_process.h"
#include "module/module_calls.h"

namespace host {
namespace {

/// The Linux path of a file as Wine maps it (apngasm knows no Windows paths); `path` unchanged
/// when not under Wine.
std::string unixPath(const std::string& path) {
  using ToUnix = char*(CDECL*)(const WCHAR*);
  static const auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  char full[MAX_PATH];
  if (!toUnix || !GetFullPathNameA(path.c_str(), sizeof full, full, nullptr)) return path;
  WCHAR wide[MAX_PATH];
  if (!MultiByteToWideChar(CP_ACP, 0, full, -1, wide, MAX_PATH)) return path;
  char* unix = toUnix(wide);
  if (!unix) return path;
  std::string out = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

/// One word of a shell script, whatever it holds.
std::string shellQuoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

uint32_t bigEndian(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

int AnimationFacts::frameSlots(int fps) const {
  double slots = 0;
  for (double delay : delays) slots += delay * fps;
  return static_cast<int>(slots + 0.5);
}

Result<AnimationFacts> readAnimation(const std::string& path) {
  AnimationFacts facts;
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 33 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
    return fail(path + ": not a PNG file");
  facts.width = static_cast<int>(bigEndian(bytes.data() + 16));
  facts.height = static_cast<int>(bigEndian(bytes.data() + 20));
  facts.images = 1;
  // Chunks: length, type, data, CRC.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = bigEndian(bytes.data() + at);
    if (length > bytes.size() - at - 12) return fail(path + ": a chunk runs past the end of the file");
    const unsigned char* type = bytes.data() + at + 4;
    const unsigned char* data = type + 4;
    if (std::memcmp(type, "acTL", 4) == 0 && length >= 8) {
      facts.animated = true;
      facts.images = static_cast<int>(bigEndian(data));
    }
    // fcTL: sequence, width, height, x, y (4 bytes each), delay_num, delay_den (2 bytes each).
    if (std::memcmp(type, "fcTL", 4) == 0 && length >= 26) {
      const unsigned num = unsigned{data[20]} << 8 | data[21];
      const unsigned den = unsigned{data[22]} << 8 | data[23];
      facts.delays.push_back(num / static_cast<double>(den ? den : 100));
    }
    at += 12 + size_t{length};
  }
  return facts;
}

AnimationWriter::~AnimationWriter() { removeFrames(); }

std::string AnimationWriter::scriptPath() const { return folder_ + "/assemble.sh"; }

std::string AnimationWriter::framePath(int index) const {
  char name[32];
  std::snprintf(name, sizeof name, "/frame%05d.tga", index + 1);
  return folder_ + name;
}

void AnimationWriter::removeFrames() {
  if (folder_.empty()) return;
  for (int i = 0; i < count_; ++i) std::remove(framePath(i).c_str());
  RemoveDirectoryA(folder_.c_str());
  folder_.clear();
}

Result<void> AnimationWriter::begin(const std::string& path, int fps) {
  path_ = path;
  fps_ = fps;
  count_ = 0;
  allAlike_ = true;
  folder_ = path + ".frames";
  if (!CreateDirectoryA(folder_.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    folder_.clear();
    return fail(path + ": cannot write: cannot make the frames' folder (Windows error " +
                std::to_string(GetLastError()) + ")");
  }
  return success();
}

Result<void> AnimationWriter::add(const Frame& frame) {
  if (count_ == 0) {
    width_ = frame.width();
    height_ = frame.height();
    first_ = frame;
  } else if (frame.width() != width_ || frame.height() != height_) {
    return fail(path_ + ": cannot write: frame " + std::to_string(count_ + 1) + " has another size");
  }
  // Uncompressed TGA: apngasm reads it, and no compression is spent that apngasm redoes. stb
  // hands it over a pixel at a time: it is gathered, then written in one go.
  std::vector<unsigned char> encoded;
  encoded.reserve(size_t{4} * width_ * height_ + 64);
  const auto collect = [](void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out.insert(out.end(), bytes, bytes + size);
  };
  stbi_write_tga_with_rle = 0;
  if (!stbi_write_tga_to_func(collect, &encoded, width_, height_, 4, frame.bytes()))
    return fail(path_ + ": cannot write: frame " + std::to_string(count_ + 1) + " cannot be encoded");
  std::FILE* file = std::fopen(framePath(count_).c_str(), "wb");
  const bool written = file && std::fwrite(encoded.data(), 1, encoded.size(), file) == encoded.size();
  if (!(file && std::fclose(file) == 0 && written))
    return fail(path_ + ": cannot write: frame " + std::to_string(count_ + 1) + ": " + std::strerror(errno));
  allAlike_ = allAlike_ && std::memcmp(frame.bytes(), first_.bytes(), size_t{4} * width_ * height_) == 0;
  ++count_;
  return success();
}

Result<void> AnimationWriter::writeScript(const std::string& tool) const {
  // A Linux program that Wine starts runs on its own: no handle of it says when it ends. The
  // script runs apngasm and then leaves its exit status in a file, which appears whole (mv).
  const std::string folder = unixPath(folder_);
  const std::string script = scriptPath();
  std::ofstream out(script, std::ios::binary);
  // Delay 1/fps seconds a frame, zlib compression (the quickest), played over and over.
  out << shellQuoted(tool) << " " << shellQuoted(unixPath(path_)) << " "
      << shellQuoted(unixPath(framePath(0))) << " 1 " << fps_ << " -z0 -l0 >"
      << shellQuoted(folder + "/apngasm.log") << " 2>&1\n"
      << "echo $? >" << shellQuoted(folder + "/status.part") << "\n"
      << "mv " << shellQuoted(folder + "/status.part") << " " << shellQuoted(folder + "/status") << "\n";
  if (!out.flush()) return fail(path_ + ": cannot write: cannot write " + script);
  return success();
}

int AnimationWriter::waitForScript() const {
  // apngasm's time grows with the frames; it is bounded here, not by the worker's time limit.
  const host::WaitingOutsideModuleCode waiting;
  const std::string status = folder_ + "/status";
  const ULONGLONG started = GetTickCount64();
  while (GetTickCount64() - started < kAssemblyLimitSeconds * 1000ull) {
    if (std::FILE* file = std::fopen(status.c_str(), "rb")) {
      int exitStatus = -1;
      if (std::fscanf(file, "%d", &exitStatus) != 1) exitStatus = -1;
      std::fclose(file);
      return exitStatus;
    }
    Sleep(20);
  }
  return -1;
}

std::string AnimationWriter::lastLogLine() const {
  std::string said;
  std::ifstream log(folder_ + "/apngasm.log", std::ios::binary);
  for (std::string text; std::getline(log, text);)
    if (!text.empty()) said = text;
  return said;
}

bool AnimationWriter::wholeAnimation() const {
  const Result<AnimationFacts> facts = readAnimation(path_);
  return facts && facts->width == width_ && facts->height == height_ &&
         (facts->animated ? facts->frameSlots(fps_) == count_ &&
                                static_cast<int>(facts->delays.size()) == facts->images
                          : allAlike_);
}

Result<void> AnimationWriter::finish() {
  if (count_ == 0) return fail(path_ + ": cannot write: no frames");
  const char* tool = std::getenv("GAUGEHOST_APNGASM");
  if (!tool || !*tool) tool = kApngasm;
  std::remove(path_.c_str());
  if (const Result<void> written = writeScript(tool); !written) return written;
  const auto shell = host::startProcess({.args = {"/bin/sh", unixPath(folder_) + "/assemble.sh"}});
  if (!shell) return fail(path_ + ": cannot write: cannot start /bin/sh (" + shell.reason() + ")");
  const int exitStatus = waitForScript();
  const std::string said = lastLogLine();
  std::remove((folder_ + "/status").c_str());
  std::remove(scriptPath().c_str());
  std::remove((folder_ + "/apngasm.log").c_str());
  removeFrames();
  if (exitStatus != 0) {
    std::remove(path_.c_str());
    return fail(path_ + ": cannot write: " + tool +
                (exitStatus < 0 ? " did not finish within " + std::to_string(kAssemblyLimitSeconds) + " seconds"
                                : " failed with status " + std::to_string(exitStatus) +
                                      (said.empty() ? "" : " (" + said + ")")));
  }
  if (!wholeAnimation()) {
    std::remove(path_.c_str());
    return fail(path_ + ": cannot write: " + tool + " made no animation of " + std::to_string(count_) +
                " frames");
  }
  return success();
}

}  // namespace host
