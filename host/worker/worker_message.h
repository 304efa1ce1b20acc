// How gaugehost talks to its worker. The verbs that run module code (trace, render, sweep,
// panel, record, window, and inspect for the mouse-area list) never load a module in their own
// process: they start the same program as a worker, `gaugehost.exe --worker CHANNEL BOARD VERB
// ARGS...`, which runs the verb itself, printing on the standard output and error that it
// inherits. Two inherited handles connect it to the supervising command:
//
// BOARD, a shared memory section (worker_board.h), on which the worker keeps the module calls
// running now and a count of its steps: every module call is written there before it is made.
//
// CHANNEL, a pipe, for what the command must not miss, one message a line, each begun with the
// worker's mark (kWorkerMark), so that a line without it, which module code wrote on the
// channel, is told from the worker's own:
//
//   up                   the worker runs, before its first module call; the first message
//   call DEPTH FILE<TAB>WHAT
//                        a module call begins, DEPTH deep (1 outside every other): sent before
//                        it is made
//   back DEPTH           a nested module call has returned into the one DEPTH deep, whose module
//                        code runs again (a return to no module call is not sent: the host's
//                        own code, which runs then, writes nothing but its messages)
//   crash CODE ADDRESS CAUSE [ACCESS TARGET]
//                        an exception no guard caught, what made it (a word of
//                        run/crash_text.h: module, host, jumped-nowhere, ...) and, for an
//                        access violation, its access (reading, writing, executing) and
//                        target; the worker ends
//   reply TEXT           one line of a job's answer, for the supervising command to use
//   fail LINE            the verb failed: the one line that says why, which the command
//                        prints (the first the worker sends; the worker prints none itself)
//   exit STATUS          the verb is done; the worker ends with STATUS
//
// At most kLongestMessage bytes a line. The pipe keeps the order in which the lines were
// written, so bytes that module code writes on the channel arrive between the call message of
// the call that wrote them and the worker's next message: the command names that call
// exactly, however late it reads them (channel_reader.h). The supervisor times a worker from its
// up message, which comes before any module code runs and so before module code can write over
// the board. It stops a worker whose steps stand still longer than the time limit, in a module
// call or in the host's own code, unless it waits on purpose (a window waiting for the user);
// that ends without its exit message; or that writes anything else, or more replies than it
// keeps (channel_reader.h). It prints one line naming the file and the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/result.h"
#include "run/fault_origin.h"
#include "worker/worker_board.h"

namespace host {

constexpr const char* kWorkerFlag = "--worker";
constexpr size_t kLongestMessage = 1024;
/// What begins every line the worker writes on its channel.
constexpr char kWorkerMark = '@';

/// Seconds that one module call, or the host's own code between calls, may run without a step
/// before the supervisor stops the worker. The environment variable GAUGEHOST_CALL_LIMIT
/// (whole seconds, 1 to 3600) sets another.
constexpr unsigned kDefaultCallLimitSeconds = 10;

/// One message from the worker.
struct WorkerMessage {
  enum class Kind { Up, Call, Back, Crash, Reply, Failure, Exit };
  Kind kind;
  std::string text = {};  // Reply, Failure: the line
  CrashFacts crash = {};  // Crash: the exception, where it happened, and what made it
  int status = 0;  // Exit: the verb's exit status, 0 to 255
  int depth = 0;  // Call, Back: how deep the call that runs now is, 1 or more
  BoardCall call = {};  // Call: the module's file and the call
};

/// Reads one message line (without its line break), the worker's mark first; fails with what
/// is wrong when it is not a well-formed one.
Result<WorkerMessage> parseWorkerMessage(const std::string& line);

}  // namespace host
