// Running one verb in this process: its --help, its usage errors and its failures.
#include <cstdio>

#include "cli/verbs.h"
#include "worker/worker.h"
#include "worker/worker_message.h"

namespace cli {

int usageError(const Verb& verb, const std::string& message) {
  std::fprintf(stderr, "gaugehost %s: %s\nusage: gaugehost %s %s\n", verb.name, message.c_str(), verb.name,
               verb.usage);
  return 2;
}

// The whole argument list is searched for a help flag before the verb runs, so help wins wherever
// it stands. main relies on this: it sends such a command here even for a worker verb, and no
// worker starts.
int runVerb(const Verb& verb, const std::vector<std::string>& args) {
  for (const std::string& arg : args)
    if (arg == "--help" || arg == "-h") {
      std::printf("usage: gaugehost %s %s\n%s\n%s", verb.name, verb.usage, verb.summary,
                  verb.details);
      if (verb.inWorker)
        std::printf("Module code runs in a worker process; a module call that crashes it, or a\n"
                    "worker that makes no progress for %u seconds (GAUGEHOST_CALL_LIMIT=SECONDS sets\n"
                    "another limit), ends the verb with one line naming the file and the call.\n",
                    host::kDefaultCallLimitSeconds);
      if (verb.inWorker && verb.plan)
        std::printf("%s", verb.timeLimit);
      return 0;
    }
  // A status without a value means bad usage and exits 2 through usageError; a verb that ran hands
  // back its own exit code, 1 for example.
  const VerbStatus status = verb.run(args);
  std::fflush(stdout);
  if (!status) return usageError(verb, status.reason());
  return *status;
}

}  // namespace cli
