// How much more room a recording will take, estimated from its frames as they are written. The
// first image of an animation is the whole panel and every later one only what changed, so
// neither the first frame nor the largest possible frame says much of the rest: the estimate
// is the rate at which the output grew over the latest stretch of frames, carried over the
// frames still to come. Stretches double (frames 8 to 16, 16 to 32, ...), so the estimate is
// made a handful of times and follows the recording as it changes pace; the stretch starts at
// frame 8, after the first image (which a GIF's writer writes some frames late) is out.
// Pure: the recorder hands it the output's size after each frame.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

/// The frame after which the first stretch starts.
constexpr int kFirstSpaceSample = 8;

class RecordingSpace {
 public:
  explicit RecordingSpace(int totalFrames) : total_(totalFrames) {}
  /// After `frames` frames, with `bytes` of output written: at the end of a stretch, the bytes
  /// the remaining frames are estimated to add; nothing otherwise, and nothing once no frame
  /// is left to come.
  std::optional<uint64_t> afterFrame(int frames, uint64_t bytes);

 private:
  int total_;
  int sampledFrames_ = 0;  // where the latest stretch starts; 0: not yet
  uint64_t sampledBytes_ = 0;
};

}  // namespace host
