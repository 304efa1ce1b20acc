// gaugehost trace MODULE.gau [--set TOKEN=VALUE]... [--updates N]: the lifecycle with every
// host call the gauge makes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "traced_run.h"

namespace cli {
namespace {

struct Options : Arguments {
  unsigned updates = 1;
};

/// trace's --set: strtoul and strtod read the token and the value, so unlike the drawing
/// verbs' --set it takes a sign or blanks before either (but no '-' before the token).
host::render::TokenSetting traceSetting(const std::string& set) {
  const size_t eq = set.find('=');
  char* end = nullptr;
  errno = 0;
  const unsigned long token = eq == std::string::npos ? 0 : std::strtoul(set.c_str(), &end, 0);
  const bool tokenOk = eq != 0 && eq != std::string::npos && end == set.c_str() + eq &&
                       errno == 0 && token <= 0xFFFFFFFFul && set[0] != '-';
  const char* number = tokenOk ? set.c_str() + eq + 1 : "";
  const double value = std::strtod(number, &end);
  if (!tokenOk || *number == 0 || *end != 0)
    throw UsageError{"--set expects TOKEN=VALUE, got \"" + set + "\""};
  return {static_cast<uint32_t>(token), value};
}

Options parse(const std::vector<std::string>& args) {
  Options options;
  const auto own = [&](const std::string& arg, size_t& i) {
    if (arg == "--set") {
      options.settings.push_back(traceSetting(optionValue(args, i)));
    } else if (arg == "--updates") {
      const std::string& count = optionValue(args, i);
      char* end = nullptr;
      const long n = std::strtol(count.c_str(), &end, 10);
      if (count.empty() || *end != 0 || n < 0 || n > 1000000)
        throw UsageError{"--updates expects a count, got \"" + count + "\""};
      options.updates = static_cast<unsigned>(n);
    } else {
      return false;
    }
    return true;
  };
  readArguments(args, {.input = "module", .settings = false, .out = false}, options, own);
  return options;
}

int trace(const std::vector<std::string>& args) {
  const Options options = parse(args);
  return runGauge(options, [&](host::Host& host, bool ok) {
    for (unsigned i = 0; ok && i < options.updates; ++i)
      ok = traceStep(host, "Update()", [&] { host.update(); });
    ok = ok && traceStep(host, "Draw()", [&] { host.draw(); }) &&
         traceStep(host, "Kill()", [&] { host.kill(); });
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
};

}  // namespace cli
