// How the gauge verbs (trace, render, sweep) run a gauge: the shared start, and the trace of
// the run in the form of the trace verb: each routine, the host calls it made, the values that
// its element refresh showed.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>
#include <string>

#include "cli/verb_options.h"
#include "drawing/frame.h"
#include "run/gauge_run.h"

namespace cli {

/// Prints "set token T = V".
void printSetting(const host::TokenSetting& setting);

/// What traces a run's routines: before each routine its line ("Install(0x10000000)",
/// "Update()"), after it the host calls it made.
host::GaugeRun::RoutineWatch traceWatch(host::GaugeRun& host);
/// Runs `routines` through the run, traced. False when the gauge faulted.
bool traceRoutines(host::GaugeRun& host, std::initializer_list<host::Routine> routines);
bool traceRoutines(host::GaugeRun& host, std::span<const host::Routine> routines);

/// Loads the module `arguments.input` (a load error fails with its line), prints the settings
/// `arguments.settings` and starts the gauge with them (GaugeRun::start), traced; then `rest`
/// takes the host, `started` false when the gauge faulted. Returns rest's exit code.
int runGauge(const Arguments& arguments,
             const std::function<int(host::GaugeRun& host, bool started)>& rest);
/// Fails with "MODULE: FAULT", the gauge's fault.
int gaugeFault(host::GaugeRun& host);

/// Prints the host's calls since the last clearCalls (the values shown under each element
/// refresh, the lever token that each lever event moved), then clears them.
void printHostCalls(host::GaugeRun& host);

/// Writes the picture and prints "wrote FILE (W x H pixels)"; the exit code.
int writePicture(const std::string& path, const host::Frame& picture);

}  // namespace cli
