// Animations written as animated PNG files, straight into the output as the frames come: each
// frame is the part that changed since the frame before, encoded by stb_image_write, and a run
// of equal frames is one image shown that much longer. Nothing but the output itself is written,
// under a temporary name beside it (partial_file.h) until it is whole; memory holds the last
// frame shown and the image not yet written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "drawing/frame.h"
#include "files/animation_output.h"
#include "files/partial_file.h"
#include "files/png_chunks.h"

namespace host {

class AnimationWriter : public AnimationOutput {
 public:
  /// Starts an animation of `frames` frames, `fps` a second (1 to 1000), into `path`; fails with
  /// "<path>: cannot write: <reason>", as the other steps do with theirs.
  Result<void> begin(const std::string& path, int fps, int frames) override;
  /// Adds the next frame; every frame must have the first one's size.
  Result<void> add(const Frame& frame) override;
  /// Writes the rest and puts the animation in place.
  Result<void> finish() override;
  /// Gives the animation up: nothing of it stays.
  void abandon() override { file_.abandon(); }
  /// The file so far and the image that waits for its length.
  uint64_t bytesWritten() const override { return file_.size() + pending_.imageData.size(); }

  int frameCount() const { return count_; }

 private:
  Result<void> writeStart(const EncodedPicture& first);
  /// Writes the image that waits for its length (its fcTL and image data).
  Result<void> writePending();
  /// Makes `area` of `frame` the image that waits, shown for one frame.
  Result<void> holdArea(const Frame& frame, const Rect& area);
  Failure failed(const std::string& why);

  PartialFile file_;
  std::string path_;
  Frame shown_;  // the last frame added
  Frame patch_;  // the changes of the image that waits
  bool pendingOver_ = false;  // it blends over the image before
  Rect pendingArea_;
  EncodedPicture pending_;
  int pendingSlots_ = 0;  // frames the waiting image is shown for
  int fps_ = 0, expected_ = 0, count_ = 0, images_ = 0;
  uint32_t sequence_ = 0;  // of the fcTL and fdAT chunks
  uint64_t controlAt_ = 0;  // where the acTL chunk stands in the file
};

/// What an animated PNG says of itself: a run of equal frames is one image shown that much
/// longer. A plain PNG reads as one image without delays.
struct AnimationFacts {
  int images = 0;  // 1 for a plain PNG
  int width = 0, height = 0;
  bool animated = false;  // an acTL chunk
  /// The images' delays (each fcTL's delay_num / delay_den) in frames of 1/fps seconds.
  int frameSlots(int fps) const;
  std::vector<double> delays;  // seconds
};

/// Reads the PNG signature, IHDR, acTL and every fcTL; fails when the file is no whole PNG.
Result<AnimationFacts> readAnimation(const std::string& path);

}  // namespace host
