// The verbs of gaugehost, and the jobs its worker runs.
#include <cstdio>

#include "cli/verbs.h"

namespace cli {

// Add a verb: one file defining its Verb, one line here, one source in host/CMakeLists.txt.
const Verb* const kVerbList[] = {
    &kInspectVerb,
    &kTraceVerb,
    &kRenderVerb,
    &kSweepVerb,
    &kPanelVerb,
    &kRecordVerb,
    &kWindowVerb,
    &kCheckVerb,
};

const std::span<const Verb* const> kVerbs(kVerbList);

int runWorkerJob(const std::string& job, const std::vector<std::string>& args) {
  for (const Verb* verb : kVerbs)
    if (job == verb->name) return runVerb(*verb, args);
  if (job == kInstalledRecordsJob.name) return runVerb(kInstalledRecordsJob, args);
  std::fprintf(stderr, "gaugehost: the worker has no job \"%s\"\n", job.c_str());
  return 2;
}

}  // namespace cli
