// Where `record` sends its frames: an animation file, chosen by the output's extension (.gif: a
// GIF, gif_file.h; anything else: an animated PNG, animation_file.h). Each writes under a
// temporary name beside the output and puts the file in place only once whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "drawing/frame.h"

namespace host {

class AnimationOutput {
 public:
  virtual ~AnimationOutput() = default;
  /// Starts an animation of `frames` frames, `fps` a second, into `path`; fails with
  /// "<path>: cannot write: <reason>".
  virtual Result<void> begin(const std::string& path, int fps, int frames) = 0;
  /// Adds the next frame; every frame must have the first one's size.
  virtual Result<void> add(const Frame& frame) = 0;
  /// Writes the rest and puts the animation in place.
  virtual Result<void> finish() = 0;
  /// Gives the animation up: nothing of it stays.
  virtual void abandon() = 0;
  /// The bytes of the animation so far, as written or about to be: for the estimate of the
  /// room the rest will take (recording_space.h).
  virtual uint64_t bytesWritten() const = 0;
};

/// The file's name ends in ".gif" (any case).
bool isGifPath(const std::string& path);

/// The writer for the animation at `path`, by its extension.
std::unique_ptr<AnimationOutput> animationOutputFor(const std::string& path);

/// Every temporary file the writer for `path` may leave when its process is stopped, for the
/// command to remove.
std::vector<std::string> animationTemporaries(const std::string& path);

}  // namespace host
