// The worker's board: a few pages of memory that the worker and the command supervising it both
// map. The worker keeps on it, with atomic stores and no system call, the module calls that are
// running (calls nest: Update around the callbacks it makes the host call) and a count of its
// steps; the command looks at it a few times a second, to stop a worker that makes no progress,
// and reads it once the worker has ended, to name the call it ended in. Announcing a call costs
// a few stores, so a frame of a live panel with its dozens of calls costs no more than the calls.
//
// Module code runs in the worker and may have written anywhere there, this board too: the
// command takes nothing on it for granted (readBoardCall keeps a name printable and within
// its field; currentCall holds the depth to the calls named).
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct WorkerBoard {
  /// Module calls kept by name, innermost last; deeper calls are counted but not named.
  static constexpr int kNamedCalls = 8;
  struct Call {
    char file[200];  // the module's file name
    char what[120];  // the routine, callback or entry point
  };
  // The three counts are written and read only through the functions below, as atomics: the
  // worker makes each step before the change it counts (relaxed), then the change (release);
  // the command reads the change (acquire), then the step. So a call that has begun, or a wait
  // that has ended, is never seen without its step, and the names written before a call's depth
  // are there when the depth is.
  /// One more at every call, return and wait: a worker whose count stands still is stuck.
  int32_t steps;
  /// Module calls running now; calls[depth - 1] is the innermost while depth <= kNamedCalls.
  int32_t depth;
  /// Above 0 while the worker's host code waits on purpose (for the user or the display, for a
  /// tool it started; such waits nest): the host's code is not timed then, its module calls are.
  int32_t waiting;
  Call calls[kNamedCalls];
  Call latest;  // the latest call, running or not
};

/// The board's counts at one moment, as the command reads them.
struct BoardCounts {
  int32_t steps = 0, depth = 0, waiting = 0;
};
BoardCounts readCounts(const WorkerBoard& board);

/// The worker's writes: one step, then `count` (the board's depth or waiting) moved by `change`.
void stepAndChange(WorkerBoard& board, int32_t WorkerBoard::*count, int32_t change);
/// The worker's step that changes nothing else (its first, once it is up).
void step(WorkerBoard& board);

/// The name of a call as the command reports it: printable characters only, at most its
/// field's size, "" when the field is empty.
struct BoardCall {
  std::string file, what;
};
BoardCall readBoardCall(const WorkerBoard::Call& call);

/// The module calls running now, as far as the board is to be believed: its depth, held to 0 at
/// the least.
int runningCalls(const WorkerBoard& board);

/// The innermost running call, or the latest one when none runs (or the running one is nested
/// too deep to be named).
BoardCall currentCall(const WorkerBoard& board);

/// Writes `file` and `what` into `call`, cut to fit, without allocating (the worker does this
/// around every module call and in its crash handler).
void writeBoardCall(WorkerBoard::Call& call, const char* file, const char* what);

}  // namespace host
