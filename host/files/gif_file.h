// Animations written as GIF files, for the places where people post panels: the part of each
// frame that changed goes as it comes, through a named pipe, to gaugehost-gif-writer (tools/gif-writer, a Linux program
// built with the host, which Wine starts like any other), which quantises each changed part to
// 256 colours with libimagequant and writes it with giflib. Nothing but the output is written
// on the way: the pipe holds a frame or so, and the output stands under a temporary name
// beside its place until it is whole. A Linux program's exit status does not reach a Windows
// program under Wine, so the writer leaves its verdict in a status file beside the output.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "common/win32_handle.h"
#include "drawing/frame.h"
#include "files/animation_file.h"
#include "files/animation_output.h"

namespace host {

/// The writer's file name beside gaugehost.exe; the environment variable GAUGEHOST_GIF_WRITER
/// names another (a Linux path).
constexpr const char* kGifWriterName = "gaugehost-gif-writer";
/// How long the writer may take to start, and to finish once the last frame is sent.
constexpr unsigned kGifWriterLimitSeconds = 60;

class GifWriter : public AnimationOutput {
 public:
  ~GifWriter() override { abandon(); }
  Result<void> begin(const std::string& path, int fps, int frames) override;
  /// With the first frame the writer is started.
  Result<void> add(const Frame& frame) override;
  Result<void> finish() override;
  void abandon() override;
  /// What the writer has written of the GIF so far (a frame or two behind the frames sent).
  uint64_t bytesWritten() const override;

 private:
  Result<void> startWriter(const Frame& first);
  /// Sends the frame's `area` (empty: nothing changed) down the pipe.
  Result<void> send(const Frame& frame, const Rect& area);
  /// Waits for the writer's verdict in its status file: success when it said 0; else the
  /// failure it said, or that it did not finish within `seconds`.
  Result<void> writerVerdict(unsigned seconds) const;
  Failure failed(const std::string& why);
  void removeTemporaries() const;

  std::string path_;
  Win32Handle pipe_;
  Frame shown_;  // the last frame that changed
  int fps_ = 0, expected_ = 0, count_ = 0, width_ = 0, height_ = 0;
  bool started_ = false;
};

/// The writer's temporary files for the GIF at `path`: the partial output, the status file
/// and its own temporary, the pipe and the name it is made under.
std::vector<std::string> gifTemporaries(const std::string& path);

/// Walks the GIF's blocks: its size, its images and each one's delay; fails when the file is
/// no whole GIF.
Result<AnimationFacts> readGifAnimation(const std::string& path);

}  // namespace host
