// Running a verb in a supervised worker (verbs.h): the verb's plan read by the command itself,
// the worker watched by it, and the picture the verb was to write checked once the worker has
// ended. The verdict is the command's: the worker's exit status as the system gives it, and a
// picture that is not there or not whole is a failure, whatever the worker said.
#include <cstdio>

#include "cli/verbs.h"
#include "cli/worker_plan.h"
#include "common/stop_request.h"
#include "files/written_picture.h"
#include "panel/open_panel.h"
#include "panel/panel.h"

namespace cli {
namespace {

/// The verb's plan; a verb without one is watched by the least overall time limit.
host::Result<WorkerPlan> planOf(const Verb& verb, const std::vector<std::string>& args) {
  if (!verb.plan) return WorkerPlan{.watch = {.overallUnits = 0}};
  return verb.plan(args);
}

}  // namespace

std::vector<std::string> panelModuleFiles(const std::string& path, const host::PanelChoice& choice) {
  std::vector<std::string> files;
  std::vector<std::string> warnings;  // the worker prints them
  const host::Result<host::Panel> panel = host::openPanel(path, choice, warnings);
  if (!panel) return files;
  for (const host::PanelGauge& gauge : panel->gauges)
    if (gauge.problem.empty()) files.push_back(host::resolveModulePath(panel->folder, gauge.module));
  return files;
}

int superviseVerb(const Verb& verb, const std::vector<std::string>& args) {
  // The plan reads the arguments as the verb does: bad usage is refused here, and no worker
  // starts for it.
  const host::Result<WorkerPlan> planned = planOf(verb, args);
  if (!planned) return usageError(verb, planned.reason());
  const WorkerPlan& plan = *planned;
  // The call limit is the command's, read once here and handed down.
  const unsigned callLimit = host::readCallLimitSeconds();
  // From here Ctrl+C and the signals the runner passes on ask the worker to stop, and the
  // command sees that through.
  host::listenForStopRequests();
  std::vector<std::string> job{verb.name};
  job.insert(job.end(), args.begin(), args.end());
  const int status = host::superviseWorker(job, plan.watch, callLimit);
  if (status != 0) {
    for (const std::string& leftover : plan.leftovers) std::remove(leftover.c_str());
    return status;
  }
  if (plan.picture.empty()) return status;
  const host::Result<void> whole = plan.frames > 0
                                       ? host::checkWrittenAnimation(plan.picture, plan.frames, plan.fps)
                                       : host::checkWrittenPicture(plan.picture);
  if (whole) return 0;
  // A failed command leaves no picture, whole or partial.
  std::remove(plan.picture.c_str());
  return failure(whole.reason());
}

}  // namespace cli
