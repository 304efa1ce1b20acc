// Running module code in a worker process (see worker_message.h): the worker's side, and the
// supervising command's side.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "worker/watch_policy.h"

namespace host {

/// Runs one job of a worker (a verb and its arguments) and returns its exit status.
using WorkerJobs = std::function<int(const std::string& job, const std::vector<std::string>& args)>;

/// The worker: `argv` is "--worker CHANNEL BOARD JOB ARGS..."; runs the job through `jobs` and
/// returns its exit status, having told the supervisor of every module call and of the end.
/// A verb's failure() line goes to the command, which prints it as the run's one line.
int runAsWorker(int argc, char** argv, const WorkerJobs& jobs);

/// In a worker, hands the supervisor one line of a job's answer (no line breaks).
void sendReply(const std::string& text);

/// In a worker, notes that the verb has printed the one line of its failure (the worker's
/// reporter of failure() calls it): a crash after that, as a module that misbehaved is
/// unloaded, ends the worker with the verb's exit status 1 and no second line.
void noteFailurePrinted();

/// What a job that ran to its end in a worker came to.
struct WorkerOutcome {
  int status = 0;  // the verb's exit status
  std::vector<std::string> replies;  // the job's reply lines, in order
};

/// What the command knows of a job before the worker runs it, from the job's own arguments.
struct WorkerWatch {
  /// The module files handed to the worker (as paths): the only files a failure is named by.
  std::vector<std::string> moduleFiles = {};
  /// The frames, steps, updates or gauges of the job, each of which adds a call limit to its
  /// overall time limit (WatchSettings::forJob); none: no overall limit (the live panel's
  /// window, which waits for its user).
  std::optional<unsigned> overallUnits = 0;
  /// How long the worker has to end by itself once a stop is asked for, in its own words: a
  /// recording's frame and its files (5 s), a window's close and its gauges' Kill (8 s, see
  /// WatchSettings::stopGraceMs). 0: a verb that leaves nothing to end in its own words is
  /// stopped at once.
  unsigned stopGraceSeconds = 0;
  /// The line for a worker that ends without a word while its host code waits on purpose and no
  /// module call runs: the live panel's window, which the X library ends at once, saying nothing
  /// to the command, when its display goes away. "": the line that names the latest call.
  std::string endedWhileWaiting = {};
};

/// The call limit in seconds: kDefaultCallLimitSeconds, or GAUGEHOST_CALL_LIMIT. Read once, by
/// the command as it starts, and handed down from there.
unsigned readCallLimitSeconds();

/// Runs `job` (a verb and its arguments) in a worker and watches it by `settings`
/// (watch_policy.h). Fails with the one line that says what went wrong: the worker could not
/// start, crashed, made no progress for the time limit or past the overall limit, said anything
/// but its messages, ended without its exit message or with an exit status other than the one
/// it said. `program` plays the worker: this program when "".
Result<WorkerOutcome> runInWorker(const std::vector<std::string>& job, const WorkerWatch& watch,
                                  const WatchSettings& settings, const std::string& program = "");

/// The supervising command: runs `job` in a worker (runInWorker) with the call limit of
/// `callLimitSeconds` and returns the verb's exit status, or, after printing the one line that
/// says what went wrong, 1, or kStoppedOnRequestStatus when a stop was asked for.
int superviseWorker(const std::vector<std::string>& job, const WorkerWatch& watch, unsigned callLimitSeconds);

}  // namespace host
