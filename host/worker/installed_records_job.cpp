// What only the module's code reveals, learnt in a worker: the job loads the module, runs
// Install, hands back the dump of the image records and the mouse-area list it was handed, and
// runs Kill, then judges the records as its caller asks. The command that asks (inspect) never runs module code. The answer is reply lines:
//   dump TEXT      one line of the dump
//   failure TEXT   the module did not load or the gauge faulted: the one line that says so
#include <optional>
#include <sstream>

#include "run/gauge_run.h"
#include "run/inspect.h"
#include "worker/installed_records.h"
#include "worker/worker.h"

namespace host {
namespace {

void sendLines(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) sendReply("dump " + line);
}

/// The job's one failure line. It is the run's first fault: a crash after it, as the module
/// that misbehaved is unloaded, is its consequence (noteFailurePrinted).
int sendFailure(const std::string& line) {
  sendReply("failure " + line);
  noteFailurePrinted();
  return 1;
}

}  // namespace

int installedRecordsJob(const std::string& path, const InstalledRecordsCheck& check) {
  auto module = host::Module::load(path);
  if (!module) return sendFailure(module.reason());
  host::GaugeRun run(**module);
  host::Result<void> ran = run.run({host::Routine::Install});
  if (ran) {
    sendLines(host::dumpImages(run) + host::dumpMouseAreas(run));
    // Judged while the records are installed; Kill takes them down.
    const host::Result<void> checked = check ? check(run) : host::success();
    ran = run.run({host::Routine::Kill});
    if (ran && !checked) ran = checked;
  }
  if (!ran) return sendFailure(ran.reason());
  return 0;
}

InstalledRecords installedRecords(const std::string& path, unsigned callLimitSeconds) {
  // One unit: Install and Kill.
  const Result<WorkerOutcome> outcome = runInWorker({kInstalledRecordsJob, path}, {.moduleFiles = {path}, .overallUnits = 1},
                                                    WatchSettings::forJob(callLimitSeconds, 1));
  if (!outcome) return {.dump = "", .outcome = outcome.failure()};
  InstalledRecords learnt{.dump = "", .outcome = success()};
  std::optional<std::string> failed;
  for (const std::string& reply : outcome->replies) {
    if (reply.rfind("dump ", 0) == 0) {
      learnt.dump += reply.substr(5) + "\n";
    } else if (reply.rfind("failure ", 0) == 0 && !failed) {
      failed = reply.substr(8);
    }
  }
  if (failed) {
    learnt.outcome = fail(*failed);
  } else if (outcome->status != 0) {
    learnt.outcome = fail(path + ": the worker failed");
  }
  return learnt;
}

}  // namespace host
