// Running a gauge for the gauge verbs, and its trace.
#include "cli/traced_run.h"

#include <cstdio>

#include "cli/unread_tokens.h"
#include "common/text_format.h"
#include "files/png_file.h"

namespace cli {

void printSetting(const host::TokenSetting& setting) {
  std::printf("set token %u = %s\n", setting.token, host::formatDouble(setting.value).c_str());
}

// A load failure returns before `rest` is called, but a faulted start doesn't: `rest` gets started
// false and decides the exit code, for instance through gaugeFault. The run is a local here, so
// `rest` must not keep a reference to it.
int runGauge(const Arguments& arguments,
             const std::function<int(host::GaugeRun& host, bool started)>& rest) {
  auto module = host::Module::load(arguments.input);
  if (!module) return failure(module.reason());
  host::GaugeRun host(**module);
  for (const host::TokenSetting& setting : arguments.settings) printSetting(setting);
  const bool started = host.start(arguments.settings, traceWatch(host)).ok();
  // The tokens a gauge reads are gathered while it starts, so after a faulted start the set may be
  // incomplete and could give false warnings.
  if (started) warnUnreadSettings(host.module().fileName(), arguments.settings, host.simulation().tokensRead());
  return rest(host, started);
}

int gaugeFault(host::GaugeRun& host) { return failure(host.faultLine().value_or(host.module().fileName() + ": faulted")); }

// traceWatch calls this after each routine, so the lever and element values are those the host
// holds once the routine has ended, not at the moment of the call.
void printHostCalls(host::GaugeRun& host) {
  for (const host::HostCall& call : host.calls()) {
    std::printf("  %s\n", call.text().c_str());
    const auto slot = static_cast<gauge::ServiceSlot>(call.slot);
    // The argument count is checked first because args[0] is read below.
    if (slot == gauge::ServiceSlot::SendEvent && call.args.size() == 2) {
      const uint32_t event = call.args[0];
      if (const host::LeverEvent* lever = host::leverEvent(event))
        std::printf("    token %u = %s\n", lever->token,
                    host::formatDouble(host.simulation().variable(lever->token)).c_str());
      else
        std::printf("    event %u moves no variable of this host\n", event);
    }
    // Only the two element calls go on to list shown values; the others end with their own line.
    if (slot != gauge::ServiceSlot::InitializeElements && slot != gauge::ServiceSlot::UpdateElements)
      continue;
    for (const host::ShownValue& shown : host.shownValues()) {
      // Axis 'n' prints nothing after the element name; any other letter follows it, so 'x' gives
      // "NAME x shows 3".
      const std::string axis = shown.axis == 'n' ? "" : std::string(" ") + shown.axis;
      std::printf("    %s%s shows %s\n", host.module().elementName(shown.element).c_str(),
                  axis.c_str(), host::formatDouble(shown.value).c_str());
    }
  }
  // Without this, the next routine's trace would repeat these calls.
  host.clearCalls();
}

host::GaugeRun::RoutineWatch traceWatch(host::GaugeRun& host) {
  const auto title = [&host](host::Routine routine) {
    const std::string argument = routine == host::Routine::Install
                                     ? host::formatAddress(host.module().base())
                                     : "";
    std::printf("%s(%s)\n", host::routineName(routine), argument.c_str());
  };
  // Both callbacks hold the run by reference, so the returned watch must not outlive `host`.
  return {.before = title, .after = [&host](host::Routine) { printHostCalls(host); }};
}

bool traceRoutines(host::GaugeRun& host, std::span<const host::Routine> routines) {
  return host.run(routines, traceWatch(host)).ok();
}

bool traceRoutines(host::GaugeRun& host, std::initializer_list<host::Routine> routines) {
  return traceRoutines(host, std::span<const host::Routine>(routines.begin(), routines.size()));
}

int writePicture(const std::string& path, const host::Frame& picture) {
  const host::Result<void> written = host::writePng(path, picture);
  if (!written) return failure(written.reason());
  std::printf("wrote %s (%d x %d pixels)\n", path.c_str(), picture.width(), picture.height());
  return 0;
}

}  // namespace cli
