// gaugehost trace MODULE.gau [--set TOKEN=VALUE]... [--updates N]: the lifecycle with every
// host call the gauge makes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "gauge_host.h"
#include "verbs.h"

namespace cli {
namespace {

struct Options {
  std::string module;
  std::vector<std::pair<uint32_t, double>> sets;
  unsigned updates = 1;
};

Options parse(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
      return args[++i];
    };
    if (arg == "--set") {
      const std::string& set = value();
      const size_t eq = set.find('=');
      char* end = nullptr;
      errno = 0;
      const unsigned long token = eq == std::string::npos ? 0 : std::strtoul(set.c_str(), &end, 0);
      const bool tokenOk = eq != 0 && eq != std::string::npos && end == set.c_str() + eq &&
                           errno == 0 && token <= 0xFFFFFFFFul && set[0] != '-';
      const char* number = tokenOk ? set.c_str() + eq + 1 : "";
      const double v = std::strtod(number, &end);
      if (!tokenOk || *number == 0 || *end != 0)
        throw UsageError{"--set expects TOKEN=VALUE, got \"" + set + "\""};
      options.sets.emplace_back(static_cast<uint32_t>(token), v);
    } else if (arg == "--updates") {
      const std::string& count = value();
      char* end = nullptr;
      const long n = std::strtol(count.c_str(), &end, 10);
      if (count.empty() || *end != 0 || n < 0 || n > 1000000)
        throw UsageError{"--updates expects a count, got \"" + count + "\""};
      options.updates = static_cast<unsigned>(n);
    } else if (!arg.empty() && arg[0] == '-') {
      throw UsageError{"unknown option \"" + arg + "\""};
    } else if (options.module.empty()) {
      options.module = arg;
    } else {
      throw UsageError{"one module at a time"};
    }
  }
  if (options.module.empty()) throw UsageError{"no module given"};
  return options;
}

/// Prints the calls the routine made and the values its element refresh showed.
void printCalls(host::Host& host) {
  for (const host::HostCall& call : host.calls()) {
    std::printf("  %s\n", call.text().c_str());
    const auto slot = static_cast<gauge::ServiceSlot>(call.slot);
    if (slot != gauge::ServiceSlot::InitializeElements && slot != gauge::ServiceSlot::UpdateElements)
      continue;
    for (const host::ShownValue& shown : host.shownValues()) {
      const std::string axis = shown.axis == 'n' ? "" : std::string(" ") + shown.axis;
      std::printf("    %s%s shows %s\n", host.module().elementName(shown.element).c_str(),
                  axis.c_str(), host::formatDouble(shown.value).c_str());
    }
  }
  host.clearCalls();
}

int trace(const std::vector<std::string>& args) {
  const Options options = parse(args);
  std::string error;
  auto module = host::Module::load(options.module, error);
  if (!module) return failure(error);
  host::Host host(*module);
  for (const auto& [token, value] : options.sets) {
    host.setVariable(token, value);
    std::printf("set token %u = %s\n", token, host::formatDouble(value).c_str());
  }
  auto step = [&](const std::string& title, auto&& call) {
    std::printf("%s\n", title.c_str());
    call();
    printCalls(host);
    return host.fault().empty();
  };
  char handle[32];
  std::snprintf(handle, sizeof handle, "Install(0x%08X)", static_cast<unsigned>(module->base()));
  bool ok = step(handle, [&] { host.install(); }) &&
            step("Initialize()", [&] { host.initialize(); });
  for (unsigned i = 0; ok && i < options.updates; ++i) ok = step("Update()", [&] { host.update(); });
  ok = ok && step("Draw()", [&] { host.draw(); }) && step("Kill()", [&] { host.kill(); });
  if (!ok) return failure(module->fileName() + ": " + host.fault());
  return 0;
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
