// The supervising command's end of the worker's channel (worker_message.h). A thread of its own
// takes the messages off the pipe as they come, so that the worker never waits on a full pipe,
// and keeps what they said for the supervisor, which looks at it between its looks at the
// board. The reading stops at the first line that is no message (a line without the worker's
// mark is module code's), or no message that fits what came before (anything after the exit
// message), and at the first reply past what the command keeps (kMostReplies,
// kMostReplyBytes): the supervisor then stops the worker, and whatever the worker writes after
// that is read and dropped. Such a line is named by the call that was running when it was
// written, which the worker's call messages before it tell, whenever the command reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/win32_handle.h"
#include "run/call_guard.h"
#include "run/fault_origin.h"
#include "worker/worker_board.h"

namespace host {

/// The most reply lines, and bytes of reply text, the command keeps of one worker: far more than
/// any job answers with (the records job behind inspect, the only one that replies, sends a line
/// for each image record and mouse area, a few hundred at most), and little memory. A worker
/// that says more is flooding the channel and is stopped.
constexpr size_t kMostReplies = 65536;
constexpr size_t kMostReplyBytes = 16 * 1024 * 1024;

/// The module calls running, by the worker's call messages as far as read: where on the channel
/// module code's own bytes came from.
struct CallMarks {
  /// Calls kept by name, innermost last: as deep as the host lets module calls nest. Deeper
  /// ones, which only lines that copy the worker's mark could claim, are counted, and named by
  /// the latest.
  static constexpr int kNamedCalls = kDeepestModuleCalls;
  int depth = 0;  // the calls running
  std::vector<BoardCall> named;  // the calls running, outermost first, at most kNamedCalls
  BoardCall latest;  // the latest call begun, running or not
  /// A call begins, `depth` deep.
  void call(int depth, const BoardCall& call);
  /// A nested call has returned into the one `depth` deep.
  void back(int depth);
  /// The innermost running call, or the latest one when none runs (or the running one is nested
  /// too deep to be named): the call that was running when what came next was written.
  const BoardCall& current() const;
};

/// What the worker has said on its channel.
struct ChannelNews {
  bool up = false;  // the up message came, first
  bool exited = false;  // the exit message came
  int exitStatus = 0;
  std::string failure;  // the line of the first fail message; "" when none came
  bool crashed = false;  // a crash message came
  CrashFacts crash = {};  // what it said of the crash
  /// The first 60 bytes of the first line that was no message (or of what stood unfinished when
  /// the channel closed, or was longer than a message may be), each byte that is not printable
  /// as "?"; none when every line was a message.
  std::optional<std::string> malformed;
  /// The call that was running when that line was written, by the call messages before it.
  BoardCall malformedIn = {};
  CallMarks calls = {};
  /// A reply came past kMostReplies or kMostReplyBytes; it and what followed were not kept.
  bool flooded = false;
  std::vector<std::string> replies;
  size_t replyBytes = 0;  // of the replies' text
};

class ChannelReader {
 public:
  /// Starts reading `readEnd`, the channel's end in this process, which the reader owns.
  explicit ChannelReader(Win32Handle readEnd);
  ChannelReader(const ChannelReader&) = delete;
  ChannelReader& operator=(const ChannelReader&) = delete;
  /// Waits for the reading thread within a bound (see finish).
  ~ChannelReader();

  /// An event set when what the watch reads changes (up, exited, malformed, flooded), and when
  /// the channel closes.
  void* activity() const;
  /// The up message has come, as far as read.
  bool up() const;
  /// The exit message has come, as far as read.
  bool exited() const;
  /// A line was no message, as far as read.
  bool malformed() const;
  /// The replies went past what the command keeps, as far as read.
  bool flooded() const;
  /// Waits up to `boundMs` for the channel to close, which it does as soon as the worker and
  /// every process it started have ended, and returns all that was said by then. A channel that
  /// stays open past the bound (a write end handed to a process outside the worker's job) has
  /// its read cancelled, and gets the bound once more to let the reading thread end.
  ChannelNews finish(uint32_t boundMs);

  /// What the reading thread and the supervisor share (channel_reader.cpp).
  struct Shared;

 private:
  std::unique_ptr<Shared> shared_;
  Win32Handle thread_;
};

}  // namespace host
