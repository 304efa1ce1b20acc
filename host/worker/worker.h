// Running module code in a worker process (see worker_message.h): the worker's side, and the
// supervising command's side.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/result.h"

namespace host {

/// Whether this process is a worker: set once `runAsWorker` has begun.
bool isWorker();

/// Runs one job of a worker (a verb and its arguments) and returns its exit status.
using WorkerJobs = std::function<int(const std::string& job, const std::vector<std::string>& args)>;

/// The worker: `argv` is "--worker CHANNEL BOARD JOB ARGS..."; runs the job through `jobs` and
/// returns its exit status, having told the supervisor of every module call and of the end.
int runAsWorker(int argc, char** argv, const WorkerJobs& jobs);

/// Prints one line to stderr and returns the exit code for a failure, 1. In a worker it also
/// notes that the failure is printed (see noteFailurePrinted).
int failure(const std::string& line);

/// In a worker, hands the supervisor one line of a job's answer (no line breaks).
void sendReply(const std::string& text);

/// In a worker, notes that the verb has printed the one line of its failure (failure() calls
/// it): a crash after that, as a module that misbehaved is unloaded, ends the worker with the
/// verb's exit status 1 and no second line.
void noteFailurePrinted();

/// What a job that ran to its end in a worker came to.
struct WorkerOutcome {
  int status = 0;  // the verb's exit status
  std::vector<std::string> replies;  // the job's reply lines, in order
};

/// Runs `job` (a verb and its arguments) in a worker and watches it. Fails with the one line that
/// says what went wrong: the worker could not start, crashed, made no progress for the time
/// limit, said anything but its messages or ended without its exit message. `program` plays the
/// worker: this program when "".
Result<WorkerOutcome> runInWorker(const std::vector<std::string>& job, const std::string& program = "");

/// The supervising command: runs `job` in a worker (runInWorker) and returns the verb's exit
/// status, or 1 after printing the one line that says what went wrong.
int superviseWorker(const std::vector<std::string>& job);

}  // namespace host
