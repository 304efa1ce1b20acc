// gaugehost trace MODULE.gau [--set TOKEN=VALUE]... [--updates N]: the lifecycle with every
// host call the gauge makes.
#include <cstdio>
#include <cstdlib>

#include "cli/traced_run.h"

namespace cli {
namespace {

// Runs a gauge through its lifecycle with a chosen number of Update calls and prints the host
// calls made on the way. parse serves both plan, which sizes the time limit, and trace, which
// builds the whole list of routines before the gauge starts and hands it to traceRoutines in one
// go. The exit status is 0, or what gaugeFault returns when a routine fails.
struct Options : Arguments {
  unsigned updates = 1;
};

/// --updates N: a count from 0 to a million.
host::Result<unsigned> updateCount(const std::vector<std::string>& args, size_t& i) {
  const host::Result<std::string> count = optionValue(args, i);
  if (!count) return count.failure();
  char* end = nullptr;
  const long n = std::strtol(count->c_str(), &end, 10);
  // Empty text must be refused by name, since strtol reads it as 0, which is a valid count here.
  // Overflow needs no errno test: strtol then returns the largest or smallest long, and both lie
  // outside 0 to 1000000.
  if (count->empty() || *end != 0 || n < 0 || n > 1000000)
    return host::fail("--updates expects a count, got \"" + *count + "\"");
  return static_cast<unsigned>(n);
}

host::Result<Options> parse(const std::vector<std::string>& args) {
  Options options;
  const auto own = [&](const std::string& arg, size_t& i) -> host::Result<OptionTaken> {
    if (arg == "--updates") return take(updateCount(args, i), options.updates);
    return OptionTaken::No;
  };
  const host::Result<void> read = readArguments(args, {.input = "module", .settings = true, .out = false}, options, own);
  if (!read) return read.failure();
  return options;
}

/// The module, and a time limit that grows with the updates.
host::Result<WorkerPlan> plan(const std::vector<std::string>& args) {
  const host::Result<Options> parsed = parse(args);
  if (!parsed) return parsed.failure();
  const Options& options = *parsed;
  // The extra unit makes the limit (7 + N) call limits where sweep, passing N alone, gets (6 + N).
  // It also keeps the units at 1 or more when --updates is 0.
  return WorkerPlan{.watch = {.moduleFiles = {options.input}, .overallUnits = options.updates + 1}};
}

VerbStatus trace(const std::vector<std::string>& args) {
  const host::Result<Options> parsed = parse(args);
  if (!parsed) return parsed.failure();
  const Options& options = *parsed;
  // The parentheses matter: this is a count and a value, so --updates 3 gives Update three times.
  // With --updates 0 the list starts empty and the gauge goes straight to Draw and Kill.
  std::vector<host::Routine> routines(options.updates, host::Routine::Update);
  routines.push_back(host::Routine::Draw);
  routines.push_back(host::Routine::Kill);
  return runGauge(options, [&](host::GaugeRun& host, bool ok) {
    // When ok comes in false, no routine of the list is called and the fault is reported at once.
    ok = ok && traceRoutines(host, routines);
    return ok ? 0 : gaugeFault(host);
  });
}

}  // namespace

const Verb kTraceVerb{
    .name = "trace",
    .usage = "MODULE.gau [--set TOKEN=VALUE]... [--updates N]",
    .summary = "run Install, Initialize, Update, Draw, Kill and print every host call",
    .details =
        "--set TOKEN=VALUE  sets a simulation variable before the gauge runs (repeatable)\n"
        "--updates N        calls Update N times (default 1)\n"
        "Each routine is followed by the host calls it made, with their arguments, and each\n"
        "element refresh by the values its callbacks returned.\n",
    .run = trace,
    .inWorker = true,
    .plan = plan,
    .timeLimit = "The whole verb has a time limit of (7 + N) times the call limit (N: --updates),\n"
                 "which nothing the worker does extends.\n",
};

}  // namespace cli
