// gaugehost inspect MODULE.gau: the records of a module as the host reads them.
#include <cstdio>

#include "cli/verbs.h"
#include "drawing/gauge_picture.h"
#include "run/gauge_run.h"
#include "run/inspect.h"
#include "worker/installed_records.h"

namespace cli {
namespace {

VerbStatus inspect(const std::vector<std::string>& args) {
  if (args.size() != 1) return host::fail(args.empty() ? "no module given" : "one module at a time");
  if (!args[0].empty() && args[0][0] == '-') return host::fail("unknown option \"" + args[0] + "\"");
  {
    // Everything but what Install hands over comes from the file and an image the host maps
    // itself: no module code runs for it.
    auto module = host::Module::map(args[0]);
    if (!module) return failure(module.reason());
    std::fputs(host::dumpRecords(**module).c_str(), stdout);
    std::fputs(host::dumpResources(**module).c_str(), stdout);
  }
  // What is known is out before any module code runs.
  std::fflush(stdout);
  const host::InstalledRecords installed = host::installedRecords(args[0], host::readCallLimitSeconds());
  std::fputs(installed.dump.c_str(), stdout);
  if (!installed.outcome) return failure(installed.outcome.reason());
  return 0;
}

}  // namespace

const Verb kInspectVerb{
    .name = "inspect",
    .usage = "MODULE.gau",
    .summary = "print the module's records as name: value lines",
    .details =
        "Linkage, ImportTable, the gauge header, the element tree with every field, its\n"
        "nonlinearity tables and failure lists, the resources (bitmaps with width x height x\n"
        "bits), then the host's image records and the mouse areas, which a worker process\n"
        "learns by running Install (and Kill) under the call time limit.\n",
    .run = inspect,
};

const Verb kInstalledRecordsJob{
    .name = host::kInstalledRecordsJob,
    .usage = "MODULE.gau",
    .summary = "the worker's job: Install, the image records and the mouse-area list, Kill",
    .details = "",
    .run = [](const std::vector<std::string>& args) -> VerbStatus {
      if (args.size() != 1) return host::fail("one module");
      // inspect refuses what a draw would refuse: a drawn element whose bitmap is missing or
      // does not decode.
      return host::installedRecordsJob(args[0], host::checkInstalledImages);
    },
};

}  // namespace cli
