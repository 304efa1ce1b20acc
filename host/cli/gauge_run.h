// What the drawing verbs (render, sweep, panel) share: their options and the trace of a gauge
// run, in the form of the trace verb: each routine, the host calls it made, the values that its
// element refresh showed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame.h"
#include "gauge_host.h"
#include "sim_input.h"
#include "verbs.h"

namespace cli {

/// The value after an option; throws UsageError when it is missing.
const std::string& optionValue(const std::vector<std::string>& args, size_t& i);
/// --set TOKEN=VALUE; throws UsageError naming the text when it is not one.
host::render::TokenSetting setOption(const std::string& text);

/// Prints the host's calls since the last clearCalls (the values shown under each element
/// refresh, the lever token that each lever event moved), then clears them.
void printHostCalls(host::Host& host);
/// Prints `title`, runs `call`, prints its calls; false when the gauge faulted.
bool traceStep(host::Host& host, const std::string& title, const std::function<void()>& call);
/// "Install(0x10000000)": the title of the Install step.
std::string installTitle(const host::Module& module);

/// Writes the picture and prints "wrote FILE (W x H pixels)"; the exit code.
int writePicture(const std::string& path, const host::render::Frame& picture);

}  // namespace cli
