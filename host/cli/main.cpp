// gaugehost: the stand-in host on the command line. `gaugehost VERB ARGS...`; the verbs are the
// table below. Errors are one line on stderr and exit 1; bad usage exits 2.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

#include "cli/verbs.h"
#include "worker/worker_message.h"

namespace cli {
namespace {

void printHelp(std::FILE* out) {
  std::fputs(
      "usage: gaugehost VERB ARGS...\n"
      "       gaugehost --help | gaugehost VERB --help\n"
      "\n"
      "Loads gauge modules (.gau), checks every record the host reads, and drives them the way\n"
      "the host does. Errors are one line on stderr with exit status 1; bad usage exits 2.\n"
      "Module code runs in a worker process that gaugehost starts and watches: a module call\n"
      "that crashes the worker, or a worker that makes no progress for the time limit (in a\n"
      "module call or in the host's own work after one), ends the verb with one line naming\n"
      "the file and the call, exit status 1, and no output file.\n",
      out);
  std::fprintf(out,
               "Time limit: %u seconds without progress; GAUGEHOST_CALL_LIMIT=SECONDS (1 to 3600)\n"
               "sets another.\n\nverbs:\n",
               host::kDefaultCallLimitSeconds);
  for (const Verb* verb : kVerbs) {
    std::fprintf(out, "  %s %s\n      %s\n", verb->name, verb->usage, verb->summary);
    if (*verb->details) {
      // Indent each detail line under its verb.
      const char* line = verb->details;
      while (*line) {
        const char* end = std::strchr(line, '\n');
        const size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
        std::fprintf(out, "      %.*s\n", static_cast<int>(length), line);
        line += length + (end ? 1 : 0);
      }
    }
  }
}

}  // namespace

}  // namespace cli

int main(int argc, char** argv) {
  using namespace cli;
  // Output goes to Linux pipes and files: no CR before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);

  if (argc < 2) {
    printHelp(stderr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    printHelp(stdout);
    return 0;
  }
  if (name == host::kWorkerFlag) return host::runAsWorker(argc, argv, runWorkerJob);
  for (const Verb* verb : kVerbs) {
    if (name != verb->name) continue;
    const std::vector<std::string> args(argv + 2, argv + argc);
    // Module code runs only in the worker; this process supervises it.
    for (const std::string& arg : args)
      if (arg == "--help" || arg == "-h") return runVerb(*verb, args);
    if (verb->inWorker) return superviseVerb(*verb, args);
    return runVerb(*verb, args);
  }
  std::fprintf(stderr, "gaugehost: unknown verb \"%s\" (try gaugehost --help)\n", name.c_str());
  return 2;
}
