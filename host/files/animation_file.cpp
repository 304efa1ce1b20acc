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
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "module/module_calls.h"

namespace host::render {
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

constexpr unsigned kAssemblyLimitSeconds = 600;

uint32_t bigEndian(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

int AnimationFacts::frameSlots(int fps) const {
  double slots = 0;
  for (double delay : delays) slots += delay * fps;
  return static_cast<int>(slots + 0.5);
}

bool readAnimation(const std::string& path, AnimationFacts& facts) {
  facts = {};
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 33 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
    return false;
  facts.width = static_cast<int>(bigEndian(bytes.data() + 16));
  facts.height = static_cast<int>(bigEndian(bytes.data() + 20));
  facts.images = 1;
  // Chunks: length, type, data, CRC.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = bigEndian(bytes.data() + at);
    if (length > bytes.size() - at - 12) return false;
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
  return true;
}

AnimationWriter::~AnimationWriter() { removeFrames(); }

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

bool AnimationWriter::begin(const std::string& path, int fps, std::string& error) {
  path_ = path;
  fps_ = fps;
  count_ = 0;
  allAlike_ = true;
  folder_ = path + ".frames";
  if (!CreateDirectoryA(folder_.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    folder_.clear();
    error = path + ": cannot write: cannot make the frames' folder (Windows error " +
            std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

bool AnimationWriter::add(const Frame& frame, std::string& error) {
  if (count_ == 0) {
    width_ = frame.width();
    height_ = frame.height();
    first_ = frame;
  } else if (frame.width() != width_ || frame.height() != height_) {
    error = path_ + ": cannot write: frame " + std::to_string(count_ + 1) + " has another size";
    return false;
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
  if (!stbi_write_tga_to_func(collect, &encoded, width_, height_, 4, frame.bytes())) {
    error = path_ + ": cannot write: frame " + std::to_string(count_ + 1) + " cannot be encoded";
    return false;
  }
  std::FILE* file = std::fopen(framePath(count_).c_str(), "wb");
  const bool written = file && std::fwrite(encoded.data(), 1, encoded.size(), file) == encoded.size();
  if (!(file && std::fclose(file) == 0 && written)) {
    error = path_ + ": cannot write: frame " + std::to_string(count_ + 1) + ": " + std::strerror(errno);
    return false;
  }
  allAlike_ = allAlike_ && std::memcmp(frame.bytes(), first_.bytes(), size_t{4} * width_ * height_) == 0;
  ++count_;
  return true;
}

bool AnimationWriter::finish(std::string& error) {
  if (count_ == 0) {
    error = path_ + ": cannot write: no frames";
    return false;
  }
  const char* tool = std::getenv("GAUGEHOST_APNGASM");
  if (!tool || !*tool) tool = kApngasm;
  std::remove(path_.c_str());
  // A Linux program that Wine starts runs on its own: no handle of it says when it ends. A
  // script runs apngasm and then leaves its exit status in a file, which appears whole (mv).
  const std::string folder = unixPath(folder_);
  const std::string script = folder_ + "/assemble.sh";
  {
    std::ofstream out(script, std::ios::binary);
    // Delay 1/fps seconds a frame, zlib compression (the quickest), played over and over.
    out << shellQuoted(tool) << " " << shellQuoted(unixPath(path_)) << " "
        << shellQuoted(unixPath(framePath(0))) << " 1 " << fps_ << " -z0 -l0 >"
        << shellQuoted(folder + "/apngasm.log") << " 2>&1\n"
        << "echo $? >" << shellQuoted(folder + "/status.part") << "\n"
        << "mv " << shellQuoted(folder + "/status.part") << " " << shellQuoted(folder + "/status") << "\n";
    if (!out.flush()) {
      error = path_ + ": cannot write: cannot write " + script;
      return false;
    }
  }
  std::string command = "/bin/sh \"" + folder + "/assemble.sh\"";
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    error = path_ + ": cannot write: cannot start /bin/sh (Windows error " +
            std::to_string(GetLastError()) + ")";
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  const std::string status = folder_ + "/status";
  const ULONGLONG started = GetTickCount64();
  int exitStatus = -1;
  // apngasm's time grows with the frames; it is bounded here, not by the worker's time limit.
  const host::WaitingOutsideModuleCode waiting;
  while (GetTickCount64() - started < kAssemblyLimitSeconds * 1000ull) {
    if (std::FILE* file = std::fopen(status.c_str(), "rb")) {
      if (std::fscanf(file, "%d", &exitStatus) != 1) exitStatus = -1;
      std::fclose(file);
      break;
    }
    Sleep(20);
  }
  std::string said;
  {
    std::ifstream log(folder_ + "/apngasm.log", std::ios::binary);
    for (std::string text; std::getline(log, text);)
      if (!text.empty()) said = text;
  }
  std::remove(status.c_str());
  std::remove(script.c_str());
  std::remove((folder_ + "/apngasm.log").c_str());
  removeFrames();
  if (exitStatus != 0) {
    std::remove(path_.c_str());
    error = path_ + ": cannot write: " + tool +
            (exitStatus < 0 ? " did not finish within " + std::to_string(kAssemblyLimitSeconds) + " seconds"
                            : " failed with status " + std::to_string(exitStatus) +
                                  (said.empty() ? "" : " (" + said + ")"));
    return false;
  }
  AnimationFacts facts;
  const bool whole = readAnimation(path_, facts) && facts.width == width_ && facts.height == height_ &&
                     (facts.animated ? facts.frameSlots(fps_) == count_ &&
                                           static_cast<int>(facts.delays.size()) == facts.images
                                     : allAlike_);
  if (!whole) {
    std::remove(path_.c_str());
    error = path_ + ": cannot write: " + tool + " made no animation of " + std::to_string(count_) +
            " frames";
    return false;
  }
  return true;
}

}  // namespace host::render
