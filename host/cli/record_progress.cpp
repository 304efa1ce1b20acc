// The progress line of a recording (record_progress.h).
#include <windows.h>

#include "cli/record_progress.h"

#include <cstdio>
#include <utility>

namespace cli {
namespace {

/// How often the line may change, in milliseconds.
constexpr uint64_t kShownEveryMs = 250;

/// stderr is a terminal (a character device; a file or a pipe is not).
bool stderrIsTerminal() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  return error && error != INVALID_HANDLE_VALUE && GetFileType(error) == FILE_TYPE_CHAR;
}

/// `seconds` as "9 s", "3 min 20 s" or "2 h 5 min".
std::string duration(uint64_t seconds) {
  char text[48];
  if (seconds < 60)
    std::snprintf(text, sizeof text, "%u s", static_cast<unsigned>(seconds));
  else if (seconds < 3600)
    std::snprintf(text, sizeof text, "%u min %u s", static_cast<unsigned>(seconds / 60),
                  static_cast<unsigned>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%u h %u min", static_cast<unsigned>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60));
  return text;
}

}  // namespace

RecordProgress::RecordProgress(std::string name, int total)
    : name_(std::move(name)), total_(total), terminal_(stderrIsTerminal()), started_(GetTickCount64()) {}

void RecordProgress::show(int done) {
  if (!terminal_) return;
  const uint64_t now = GetTickCount64();
  if (shown_ && now - lastShown_ < kShownEveryMs && done < total_) return;
  lastShown_ = now;
  std::string line = "recording " + name_ + ": frame " + std::to_string(done) + " of " + std::to_string(total_);
  if (done > 0 && done < total_) {
    const uint64_t left = (now - started_) * static_cast<uint64_t>(total_ - done) / static_cast<uint64_t>(done);
    line += ", about " + duration((left + 999) / 1000) + " left";
  }
  if (line.size() < width_) line.append(width_ - line.size(), ' ');
  width_ = line.size();
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void RecordProgress::clear() {
  if (!shown_) return;
  std::fprintf(stderr, "\r%s\r", std::string(width_, ' ').c_str());
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace cli
