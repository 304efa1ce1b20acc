// The supervising command's end of the worker's channel (worker_message.h). A thread of its own
// takes the messages off the pipe as they come, so that the worker never waits on a full pipe,
// and keeps what they said for the supervisor, which looks at it between its looks at the
// board. The reading stops at the first line that is no message, or no message that fits what
// came before (anything after the exit message): the supervisor then stops the worker.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/win32_handle.h"
#include "run/fault_origin.h"

namespace host {

/// What the worker has said on its channel.
struct ChannelNews {
  bool up = false;  // the up message came, first
  bool exited = false;  // the exit message came
  int exitStatus = 0;
  bool crashed = false;  // a crash message came
  CrashFacts crash = {};  // what it said of the crash
  /// The first 60 bytes of the first line that was no message (or of what stood unfinished when
  /// the channel closed, or was longer than a message may be); "" when none.
  std::string malformed;
  std::vector<std::string> replies;
};

class ChannelReader {
 public:
  /// Starts reading `readEnd`, the channel's end in this process, which the reader owns.
  explicit ChannelReader(Win32Handle readEnd);
  ChannelReader(const ChannelReader&) = delete;
  ChannelReader& operator=(const ChannelReader&) = delete;
  /// Waits for the reading thread (see finish).
  ~ChannelReader();

  /// An event set after every read: something was said.
  void* activity() const;
  /// The up message has come, as far as read.
  bool up() const;
  /// The exit message has come, as far as read.
  bool exited() const;
  /// A line was no message, as far as read.
  bool malformed() const;
  /// Waits for the channel to close, which it does once the worker has ended, and returns all
  /// that was said.
  ChannelNews finish();

  /// What the reading thread and the supervisor share (channel_reader.cpp).
  struct Shared;

 private:
  std::unique_ptr<Shared> shared_;
  Win32Handle thread_;
};

}  // namespace host
