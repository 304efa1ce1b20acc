// Animations written as animated PNG files. The frames are written as uncompressed TGA files into a folder
// beside the output and assembled by Debian's apngasm (a Linux program, which Wine starts like
// any other); the folder goes once the animation is written. apngasm's exit status does not
// reach a Windows program under Wine, so the result is checked by reading the written file: a
// PNG whose animation control chunk counts every frame.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "drawing/frame.h"

namespace host {

/// apngasm's path as Linux sees it; the environment variable GAUGEHOST_APNGASM names another.
constexpr const char* kApngasm = "/usr/bin/apngasm";
/// How long apngasm may take to assemble an animation.
constexpr unsigned kAssemblyLimitSeconds = 600;

class AnimationWriter {
 public:
  /// Starts an animation of `fps` frames a second (1 to 1000) into `path`; fails with
  /// "<path>: cannot write: <reason>" when the frames' folder cannot be made, as the other steps
  /// do with theirs.
  Result<void> begin(const std::string& path, int fps);
  /// Adds the next frame; every frame must have the first one's size.
  Result<void> add(const Frame& frame);
  /// Assembles the animation and takes the frames' folder away.
  Result<void> finish();
  ~AnimationWriter();

  int frameCount() const { return count_; }

 private:
  std::string framePath(int index) const;
  std::string scriptPath() const;
  void removeFrames();
  /// Writes the shell script that runs `tool` over the frames.
  Result<void> writeScript(const std::string& tool) const;
  /// Waits for the started script to leave its exit status: apngasm's, or -1 when it did not
  /// finish in time.
  int waitForScript() const;
  /// The last line apngasm printed, "" when none.
  std::string lastLogLine() const;
  /// The written file is an animation of the frames added.
  bool wholeAnimation() const;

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

/// Reads the PNG signature, IHDR, acTL and every fcTL; fails when the file is no whole PNG.
Result<AnimationFacts> readAnimation(const std::string& path);

}  // namespace host
