// The room a recording will take, from its frames so far (recording_space.h).
#include "files/recording_space.h"

namespace host {

std::optional<uint64_t> RecordingSpace::afterFrame(int frames, uint64_t bytes) {
  const bool stretchEnds = frames >= kFirstSpaceSample && (frames & (frames - 1)) == 0;  // 8, 16, 32, ...
  if (!stretchEnds || frames >= total_) return std::nullopt;
  std::optional<uint64_t> toCome;
  if (sampledFrames_ > 0) {
    const double rate = bytes > sampledBytes_ ? static_cast<double>(bytes - sampledBytes_) / (frames - sampledFrames_) : 0;
    toCome = static_cast<uint64_t>(rate * (total_ - frames) + 0.5);
  }
  sampledFrames_ = frames;
  sampledBytes_ = bytes;
  return toCome;
}

}  // namespace host
