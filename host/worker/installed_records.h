// What only a module's own code reveals: the records that Install hands to the host (the image
// records it asks for and the mouse-area list). Everything else inspect prints comes from the
// file and the hand-mapped image; this is the one place where inspect needs module code run.
#pragma once

#include <functional>
#include <string>

#include "common/result.h"
#include "run/gauge_run.h"

namespace host {

/// The worker's job behind installedRecords: "installed-records MODULE.gau".
constexpr const char* kInstalledRecordsJob = "installed-records";

/// A judgement of the records Install made, while they are installed; its failure is the job's
/// once Kill has returned.
using InstalledRecordsCheck = std::function<Result<void>(const GaugeRun&)>;

/// In the worker: loads the module, runs Install, hands back its dump as reply lines, runs
/// `check` (when given) on the run, then Kill.
int installedRecordsJob(const std::string& path, const InstalledRecordsCheck& check);

/// What a worker learnt of the records that Install of a module handed over.
struct InstalledRecords {
  /// What Install handed over, as the "image of ..." and "mouse areas: ..." lines that inspect
  /// prints, module addresses at the module's preferred base: what was learnt, also when Kill
  /// or the check then failed; empty when Install did not return.
  std::string dump;
  /// Succeeds when Install, the check and Kill did; fails with the one line that names the file
  /// and what failed ("k.throttle.gau: Install: module code crashed (...)").
  Result<void> outcome;
};

/// Runs Install and Kill of the module file at `path` in a worker process (the gaugehost
/// program's, so only gaugehost offers it); the calling process never loads the module.
/// `callLimitSeconds` is the command's.
InstalledRecords installedRecords(const std::string& path, unsigned callLimitSeconds);

}  // namespace host
