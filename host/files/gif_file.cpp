// GIF animations through gaugehost-gif-writer (gif_file.h).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "files/gif_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/child_process.h"
#include "common/error_words.h"
#include "common/file_paths.h"
#include "common/module_calls.h"
#include "files/changed_area.h"
#include "files/partial_file.h"

namespace host {
namespace {

/// One word of a shell script, whatever it holds.
std::string shellQuoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

/// The writer program's Linux path: GAUGEHOST_GIF_WRITER, or beside this program.
std::string writerProgram() {
  if (const char* named = std::getenv("GAUGEHOST_GIF_WRITER"); named && *named) return named;
  return unixPath(programFolder()) + "/" + kGifWriterName;
}

std::string statusName(const std::string& path) { return partialName(path) + ".status"; }
std::string pipeName(const std::string& path) { return path + ".frames"; }

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

uint16_t littleEndian16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

/// Steps over a run of sub-blocks from `at`; false when it runs past the end.
bool skipSubBlocks(const std::vector<unsigned char>& bytes, size_t& at) {
  while (at < bytes.size()) {
    const size_t size = bytes[at++];
    if (size == 0) return true;
    at += size;
  }
  return false;
}

}  // namespace

std::vector<std::string> gifTemporaries(const std::string& path) {
  return {partialName(path), statusName(path), statusName(path) + ".tmp", pipeName(path), pipeName(path) + ".new"};
}

Failure GifWriter::failed(const std::string& why) {
  abandon();
  return fail(path_ + ": cannot write: " + why);
}

void GifWriter::removeTemporaries() const {
  for (const std::string& file : gifTemporaries(path_)) DeleteFileA(file.c_str());
}

void GifWriter::abandon() {
  pipe_.close();  // the writer sees the frames end early and removes what it wrote
  if (started_) removeTemporaries();
  started_ = false;
}

uint64_t GifWriter::bytesWritten() const {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(partialName(path_).c_str(), GetFileExInfoStandard, &data)) return 0;
  return uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
}

Result<void> GifWriter::begin(const std::string& path, int fps, int frames) {
  path_ = path;
  fps_ = fps;
  expected_ = frames;
  count_ = 0;
  // The writer makes the partial output; whether it can be made is told here, in the words
  // every other output's failure has.
  PartialFile probe;
  return probe.open(path);
}

Result<void> GifWriter::writerVerdict(unsigned seconds) const {
  const WaitingOutsideModuleCode waiting;
  const ULONGLONG started = GetTickCount64();
  while (GetTickCount64() - started < seconds * 1000ull) {
    std::ifstream file(statusName(path_), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!text.empty()) {
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (text == "0") return success();
      // "1 REASON": the reason, after the status.
      return fail(text.substr(text.find(' ') == std::string::npos ? 0 : text.find(' ') + 1));
    }
    Sleep(10);
  }
  return fail(std::string(kGifWriterName) + " did not finish within " + std::to_string(seconds) + " seconds");
}

Result<void> GifWriter::startWriter(const Frame& first) {
  width_ = first.width();
  height_ = first.height();
  removeTemporaries();
  started_ = true;
  const std::string program = writerProgram();
  const std::string status = unixPath(statusName(path_)), pipe = unixPath(pipeName(path_));
  // The shell's own failures are said in the status file, as the writer says its own.
  const auto failing = [&](const std::string& reason) {
    return "{ printf '1 %s\\n' " + shellQuoted(reason) + " >" + shellQuoted(status + ".tmp") + " && mv " +
           shellQuoted(status + ".tmp") + " " + shellQuoted(status) + "; exit 1; }";
  };
  // The writer makes the pipe, and puts it in place only once it holds the reading end: the
  // host opens the pipe once it appears, and that open does not wait for a reader. It ignores
  // the signals a terminal or a stop sends the whole process group (Ctrl+C, a hangup, SIGTERM to
  // the group): the command hears of them and ends the recording by closing the pipe, and the
  // writer ends with it, removing what it wrote.
  const std::string script =
      "trap '' INT TERM HUP\n[ -x " + shellQuoted(program) + " ] || " + failing(std::string(kGifWriterName) + " is not installed (" +
                                                        program + ": no such program)") +
      "\nexec " + shellQuoted(program) + " " + shellQuoted(unixPath(partialName(path_))) + " " +
      shellQuoted(status) + " " + shellQuoted(pipe) + " " + std::to_string(width_) + " " +
      std::to_string(height_) + " " + std::to_string(fps_) + " " + std::to_string(expected_) + "\n";
  const auto shell = startProcess({.args = {"/bin/sh", "-c", script}});
  if (!shell) return failed("cannot start /bin/sh (" + shell.reason() + ")");
  // The pipe is there once the writer holds its reading end, so whatever is written into it
  // waits for the writer (Windows calls see no named pipe of Linux but by opening it).
  const WaitingOutsideModuleCode waiting;
  const ULONGLONG started = GetTickCount64();
  while (true) {
    pipe_ = Win32Handle(CreateFileA(pipeName(path_).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (pipe_) return success();
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) return failed(errorWords(code));
    if (exists(statusName(path_))) {
      // A writer that ends before it holds the pipe has failed, whatever it said.
      return failed(writerVerdict(1).reason());
    }
    if (GetTickCount64() - started >= kGifWriterLimitSeconds * 1000ull)
      return failed(std::string(kGifWriterName) + " did not start within " +
                    std::to_string(kGifWriterLimitSeconds) + " seconds");
    Sleep(5);
  }
}

Result<void> GifWriter::add(const Frame& frame) {
  if (count_ == 0) {
    if (frame.width() <= 0 || frame.height() <= 0) return failed("the picture is empty");
    if (Result<void> started = startWriter(frame); !started) return started;
  } else if (frame.width() != width_ || frame.height() != height_) {
    return failed("frame " + std::to_string(count_ + 1) + " has another size");
  }
  const Rect area = count_ == 0 ? frame.area() : changedArea(shown_, frame);
  if (Result<void> sent = send(frame, area); !sent) return sent;
  if (!area.empty()) shown_ = frame;
  ++count_;
  return success();
}

Result<void> GifWriter::send(const Frame& frame, const Rect& area) {
  // The part's place, then its pixels a row at a time.
  std::vector<unsigned char> part;
  part.reserve(16 + size_t{4} * area.width * area.height);
  for (const int field : {area.left, area.top, area.width, area.height})
    for (int shift = 0; shift < 32; shift += 8) part.push_back(static_cast<unsigned char>(field >> shift));
  for (int y = area.top; y < area.bottom(); ++y) {
    const uint8_t* row = frame.bytes() + (static_cast<size_t>(y) * frame.width() + area.left) * 4;
    part.insert(part.end(), row, row + size_t{4} * area.width);
  }
  const unsigned char* bytes = part.data();
  size_t left = part.size();
  while (left > 0) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(left < (1u << 20) ? left : (1u << 20));
    if (!WriteFile(pipe_.get(), bytes, piece, &written, nullptr) || written == 0)
      return failed(std::string(kGifWriterName) + " took no more frames (" + lastErrorWords() + ")");
    bytes += written;
    left -= written;
  }
  return success();
}

Result<void> GifWriter::finish() {
  if (count_ == 0) return failed("no frames");
  if (count_ != expected_) return failed(std::to_string(count_) + " frames of " + std::to_string(expected_));
  pipe_.close();
  if (const Result<void> verdict = writerVerdict(kGifWriterLimitSeconds); !verdict) return failed(verdict.reason());
  if (!MoveFileExA(partialName(path_).c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING))
    return failed(fileErrorWords(path_, GetLastError()));
  removeTemporaries();
  started_ = false;
  return success();
}

Result<AnimationFacts> readGifAnimation(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < 13 || std::memcmp(bytes.data(), "GIF8", 4) != 0) return fail(path + ": not a GIF file");
  AnimationFacts facts;
  facts.width = littleEndian16(bytes.data() + 6);
  facts.height = littleEndian16(bytes.data() + 8);
  facts.animated = true;
  size_t at = 13 + (bytes[10] & 0x80 ? 3u << ((bytes[10] & 7) + 1) : 0u);
  double delay = 0;  // of the next image, from its graphic control extension
  while (at < bytes.size()) {
    const unsigned char block = bytes[at++];
    if (block == 0x3B) return facts;
    if (block == 0x21 && at < bytes.size()) {
      const unsigned char label = bytes[at++];
      if (label == 0xF9 && at + 4 < bytes.size() && bytes[at] == 4) delay = littleEndian16(bytes.data() + at + 2) / 100.0;
      if (!skipSubBlocks(bytes, at)) break;
    } else if (block == 0x2C && at + 9 <= bytes.size()) {
      const unsigned char packed = bytes[at + 8];
      at += 9 + (packed & 0x80 ? 3u << ((packed & 7) + 1) : 0u) + 1;  // and the LZW code size
      if (!skipSubBlocks(bytes, at)) break;
      ++facts.images;
      facts.delays.push_back(delay);
      delay = 0;
    } else {
      break;
    }
  }
  return fail(path + ": the GIF ends before its trailer");
}

}  // namespace host
