// The verbs of gaugehost. Each verb is one entry of the table in main.cpp: its name, its usage
// line, a summary for --help, and the function that runs it with the arguments after the verb.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/result.h"
#include "worker/worker.h"

namespace cli {

/// What the command knows of a verb's job before a worker runs it, from the verb's arguments:
/// what to watch the worker by, and the picture the verb is to write, which the command checks
/// once the worker has ended.
struct WorkerPlan {
  host::WorkerWatch watch = {};
  std::string picture = {};  // the --out file; "" when the verb writes none
  int frames = 0, fps = 0;  // an animation's frames and their rate; 0 for a still picture
  /// Temporary files the verb writes on its way (an animation's partial output): the command
  /// removes them when the worker ends without success, stopped or dead, as the worker would.
  std::vector<std::string> leftovers = {};
};

/// What running a verb comes to: its exit status (0 done, 1 failed after one line on stderr), or,
/// as the Result's failure, a usage error: the line runVerb prints before the verb's usage.
using VerbStatus = host::Result<int>;

struct Verb {
  const char* name;
  const char* usage;  // the arguments after the verb, e.g. "MODULE.gau"
  const char* summary;  // one line for the verb list
  const char* details;  // further lines for --help, each ending in '\n'; may be ""
  VerbStatus (*run)(const std::vector<std::string>& args);
  /// The verb runs module code: the command runs it in a supervised worker process.
  bool inWorker = false;
  /// For a verb run in a worker, its plan; fails with the usage error `run` would give.
  host::Result<WorkerPlan> (*plan)(const std::vector<std::string>& args) = nullptr;
  /// For --help: the verb's overall time limit, lines each ending in '\n'.
  const char* timeLimit = "";
};

/// Runs `verb` in this process: --help, usage errors (exit 2) and failures (exit 1) included.
int runVerb(const Verb& verb, const std::vector<std::string>& args);

/// Runs `verb` in a supervised worker as the command line does, and checks the picture it was
/// to write: returns its exit status, or 1 after printing the one line that says what failed.
int superviseVerb(const Verb& verb, const std::vector<std::string>& args);

/// Bad usage of a verb: prints "gaugehost VERB: MESSAGE" and the verb's usage line to stderr,
/// and returns the exit code for it, 2.
int usageError(const Verb& verb, const std::string& message);

/// Prints one line (failure.h) and returns the exit code for a failure, 1.
using host::failure;

extern const Verb kInspectVerb;
extern const Verb kTraceVerb;
extern const Verb kRenderVerb;
extern const Verb kSweepVerb;
extern const Verb kPanelVerb;
extern const Verb kRecordVerb;
extern const Verb kWindowVerb;
extern const Verb kCheckVerb;
/// Not a verb of the command line: the worker's job behind inspect's installed records.
extern const Verb kInstalledRecordsJob;

/// The verbs of the command line, in the order --help lists them.
extern const std::span<const Verb* const> kVerbs;

/// The jobs a gaugehost worker runs: every verb, and the installed-records job.
int runWorkerJob(const std::string& job, const std::vector<std::string>& args);

}  // namespace cli
