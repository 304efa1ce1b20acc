// The progress of a recording on stderr, shown only when stderr is a terminal: one line,
// rewritten in place, "recording flight.png: frame 120 of 306, about 9 s left", taken away when
// the recording ends. Anything else on stderr (a file, a pipe) gets nothing from it.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

class RecordProgress {
 public:
  RecordProgress(std::string name, int total);
  /// Takes the line away.
  ~RecordProgress() { clear(); }
  /// `done` frames of the total are written; the line changes at most a few times a second.
  void show(int done);
  void clear();

 private:
  std::string name_;
  int total_ = 0;
  bool shown_ = false, terminal_ = false;
  uint64_t started_ = 0, lastShown_ = 0;  // milliseconds
  size_t width_ = 0;  // of the line shown
};

}  // namespace cli
