// How gaugehost talks to its worker. The verbs that run module code (trace, render, sweep,
// panel, and inspect for the mouse-area list) never load a module in their own process: they
// start the same program as a worker, `gaugehost.exe --worker CHANNEL VERB ARGS...`, which runs
// the verb itself, printing on the standard output and error that it inherits, and tells the
// supervising command on CHANNEL (an inherited pipe handle) what it does:
//
//   call FILE<TAB>WHAT   module code is about to run: FILE's routine, callback or entry point
//   return               that module call has returned (calls nest: Update around its callbacks)
//   crash CODE ADDRESS module|host
//                        an exception no guard caught; the worker ends
//   reply TEXT           one line of a job's answer, for the supervising command to use
//   exit STATUS          the verb is done; the worker ends with STATUS
//
// One message per line, at most kLongestMessage bytes. The supervisor stops a worker that stays
// in one module call (no message) longer than the time limit, that ends inside a module call or
// without its exit message, or that writes anything else, and prints one line naming the file
// and the call. A future verb that drives gauges frame by frame (a live panel window) speaks the
// same messages: each frame's calls are announced the same way, so the same supervision holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace host {

constexpr const char* kWorkerFlag = "--worker";
constexpr size_t kLongestMessage = 1024;

/// Seconds that one module call may run before the supervisor stops the worker. The
/// environment variable GAUGEHOST_CALL_LIMIT (whole seconds, 1 to 3600) sets another.
constexpr unsigned kDefaultCallLimitSeconds = 10;

/// One message from the worker.
struct WorkerMessage {
  enum class Kind { Call, Return, Crash, Reply, Exit };
  Kind kind;
  std::string file = {};  // Call: the module's file name
  std::string text = {};  // Call: what is called; Reply: the line
  uint32_t code = 0, address = 0;  // Crash: the exception and where it happened
  bool inModule = false;  // Crash: the address lies in a gauge module
  int status = 0;  // Exit: the verb's exit status, 0 to 255
};

/// Reads one message line (without its line break); nullopt when it is not a well-formed one.
std::optional<WorkerMessage> parseWorkerMessage(const std::string& line);

}  // namespace host
