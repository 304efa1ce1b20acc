// Running one verb in this process: its --help, its usage errors and its failures.
#include <cstdio>

#include "cli/verbs.h"
#include "worker/worker.h"
#include "worker/worker_message.h"

namespace cli {

// Returns the verb's own status, 0 after help, 2 for a usage error and the result of failure() for
// any other std::exception; something thrown that is neither passes on to the caller.
int runVerb(const Verb& verb, const std::vector<std::string>& args) {
  // Help wins wherever it stands among the arguments, even beside ones the verb would refuse,
  // since the verb has not run yet.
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
  try {
    const int status = verb.run(args);
    std::fflush(stdout);
    return status;
  } catch (const UsageError& e) {
    // Flushed first, so that what the verb already printed comes before the error when both
    // streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "gaugehost %s: %s\nusage: gaugehost %s %s\n", verb.name,
                 e.message.c_str(), verb.name, verb.usage);
    return 2;
  } catch (const std::exception& e) {
    return failure(std::string("gaugehost: ") + e.what());
  }
}

}  // namespace cli
