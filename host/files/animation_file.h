// Animations written as animated PNG files. The frames are written as uncompressed TGA files into a folder
// beside the output and assembled by Debian's apngasm (a Linux program, which Wine starts like
// any other); the folder goes once the animation is written. apngasm's exit status does not
// reach a Windows program under Wine, so the result is checked by reading the written file: a
// PNG whose animation control chunk counts every frame.
#pragma once

#include <string>
#include <vector>

#include "drawing/frame.h"

namespace host::render {

/// apngasm's path as Linux sees it; the environment variable GAUGEHOST_APNGASM names another.
constexpr const char* kApngasm = "/usr/bin/apngasm";

class AnimationWriter {
 public:
  /// Starts an animation of `fps` frames a second (1 to 1000) into `path`; false and
  /// "<path>: cannot write: <reason>" when the frames' folder cannot be made.
  bool begin(const std::string& path, int fps, std::string& error);
  /// Adds the next frame; every frame must have the first one's size.
  bool add(const Frame& frame, std::string& error);
  /// Assembles the animation and takes the frames' folder away.
  bool finish(std::string& error);
  ~AnimationWriter();

  int frameCount() const { return count_; }

 private:
  std::string framePath(int index) const;
  void removeFrames();

  std::string path_, folder_;
  Frame first_;
  bool allAlike_ = true;  // every frame so far equals the first
  int fps_ = 0, count_ = 0, width_ = 0, height_ = 0;
};

/// What an animated PNG says of itself. apngasm writes a run of equal frames as one image shown
/// that much longer, and a run of only equal frames as a plain PNG.
struct AnimationFacts {
  int images = 0;  // 1 for a plain PNG
  int width = 0, height = 0;
  bool animated = false;  // an acTL chunk
  /// The images' delays (each fcTL's delay_num / delay_den) in frames of 1/fps seconds.
  int frameSlots(int fps) const;
  std::vector<double> delays;  // seconds
};

/// Reads the PNG signature, IHDR, acTL and every fcTL; false when the file is no PNG.
bool readAnimation(const std::string& path, AnimationFacts& facts);

}  // namespace host::render
