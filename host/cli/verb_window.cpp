// gaugehost window PANEL.txt [--profile FILE]: the panel's gauges running in a window, driven
// by the mouse, the keys and a flight profile (panel_window.h).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "cli/panel_input.h"
#include "cli/unread_tokens.h"
#include "cli/verb_options.h"
#include "cli/worker_plan.h"
#include "common/module_calls.h"
#include "panel/live_panel.h"
#include "files/profile_file.h"
#include "simulation/simulation.h"
#include "window/panel_window.h"

namespace cli {
namespace {

// Runs a panel's gauges live in a window until the user closes it, then reports how each gauge
// ended and the final variables. The panel is opened first, then the optional profile, whose state
// at time 0 seeds the gauges; LivePanel owns the running gauges from start to stop, and
// runPanelWindow drives them in between. The closing report reads LivePanel after stop, so it
// shows the result of the shutdown as well. A failure before the window opens returns early with a
// message.
struct Options : Arguments {
  std::string profile;
};

host::Result<Options> parse(const std::vector<std::string>& args) {
  Options options;
  const auto own = [&](const std::string& arg, size_t& i) -> host::Result<OptionTaken> {
    if (arg == "--profile") return take(optionValue(args, i), options.profile);
    return OptionTaken::No;
  };
  // The panel flag lets readArguments take the options that choose a panel's window and gauge
  // folder, which plan then passes on as options.panel.
  const host::Result<void> read = readArguments(args, {.input = "panel file", .settings = true, .out = false, .panel = true}, options, own);
  if (!read) return read.failure();
  return options;
}

/// The line for a window whose display went away: the X library then ends the worker at once,
/// and Wine's desktop process with it, with nothing said, and no gauge is to blame.
std::string displayGoneLine() {
  // getenv returns null when DISPLAY is unset, and adding a null pointer to a string is undefined,
  // hence the empty text in its place.
  const char* display = std::getenv("DISPLAY");
  return std::string("gaugehost window: the display ") + (display ? display : "") +
         " went away (its X server ended or closed the window's connection)";
}

/// The panel's modules; no overall time limit: the window waits for its user.
host::Result<WorkerPlan> plan(const std::vector<std::string>& args) {
  const host::Result<Options> parsed = parse(args);
  if (!parsed) return parsed.failure();
  const Options& options = *parsed;
  // An unreadable panel file does not fail the plan: the module list is then empty and the worker
  // gives the reason. The line for a lost display is made here in advance, because the worker
  // would be gone before it could print one.
  return WorkerPlan{.watch = {.moduleFiles = panelModuleFiles(options.input, options.panel),
                    .overallUnits = std::nullopt,
                    .stopGraceSeconds = 8,
                    .endedWhileWaiting = displayGoneLine()}};
}

VerbStatus window(const std::vector<std::string>& args) {
  const host::Result<Options> parsed = parse(args);
  if (!parsed) return parsed.failure();
  const Options& options = *parsed;
  const host::Result<host::Panel> panel = openVerbPanel(options);
  if (!panel) return failure(panel.reason());
  const bool flying = !options.profile.empty();
  // Declared outside the branch because the window is given a pointer to it and needs it until
  // runPanelWindow returns.
  host::Profile profile;
  if (flying) {
    host::Result<host::Profile> read = host::readProfile(options.profile);
    if (!read) return failure(read.reason());
    profile = std::move(*read);
  }
  host::LivePanel live;
  // The gauges start from the profile's values at 0 s, so the first values they read already
  // belong to the flight. Without a profile no extra settings are passed.
  const host::Result<void> started =
      live.start(*panel, flying ? host::profileState(profile, 0)
                                : std::vector<host::TokenSetting>{});
  if (!started) return failure(started.reason());
  printPanelWarnings(live);
  warnUnreadTokens(*panel, flying ? &profile : nullptr, live.simulation().tokensRead());
  // The lambda is called on the spot and exists to bound the lifetime of withTheUser: the wait
  // ends when runPanelWindow returns, so stop and the report below run outside it.
  const host::Result<host::WindowStats> shown = [&] {
    // The window waits for the user, and for the display and Wine's desktop, which on a busy
    // machine can take long: its own code is not timed. Its gauges' calls are.
    const host::WaitingOutsideModuleCode withTheUser;
    return host::runPanelWindow(live, flying ? &profile : nullptr, panel->name, options.input);
  }();
  // Comes before the test of shown, so that the gauges are shut down even when the window failed.
  // The killed states printed below also depend on it.
  live.stop();
  if (!shown) return failure(shown.reason());
  const host::WindowStats& stats = *shown;
  // The placeholder test comes first: a placeholder never ran, so it must not be reported as
  // stopped by a fault.
  for (size_t i = 0; i < live.gaugeCount(); ++i)
    std::printf("%s: %s\n", live.gaugeName(static_cast<int>(i)).c_str(),
                live.placeholder(static_cast<int>(i)) ? "a placeholder, never run"
                : live.killed(static_cast<int>(i))    ? "killed"
                                                      : "stopped by a fault, not killed");
  std::printf("window: open %.1f s, %ld frames run at up to %d a second, %ld redrawn\n",
              stats.seconds, stats.frames, stats.refresh, stats.redrawn);
  // Seventeen significant digits are enough to read a double back exactly, so the printed values
  // can be compared or reused without loss.
  for (const host::GaugeVariable& variable : host::kGaugeVariables)
    std::printf("token %u = %.17g\n", variable.token, live.variable(variable.token));
  // Faults turn the exit status to 1 only here, after the report, so the state of every gauge and
  // variable is printed in either case.
  if (!live.faults().empty())
    return failure(panel->name + ": " + std::to_string(live.faults().size()) +
                   " gauge(s) stopped by a fault");
  return 0;
}

}  // namespace

const Verb kWindowVerb{
    .name = "window",
    .usage = "PANEL.txt|panel.cfg [--profile FILE] [--set T=V]... [--window NN] [--gauges DIR]",
    .summary = "run the panel's gauges live in a window, with the mouse, the keys and a profile",
    .details =
        "--profile FILE      plays the profile once, in real time, from the window's opening\n"
        "--set TOKEN=VALUE   sets a simulation variable for every gauge, after the panel's own\n"
        "--window NN         for a host's panel file (.cfg): the window drawn (00)\n"
        "--gauges DIR        for a host's panel file: the folder its modules are looked for in\n"
        "                    (else SIM/Gauges for SIM/Aircraft/NAME/Panel/panel.cfg, else the\n"
        "                    bench's own modules beside gaugehost.exe)\n"
        "The window shows what panel draws, at 1x to 4x (every pixel a block of copies), held\n"
        "to the largest zoom whose window fits the screen, and stays on the screen; each frame\n"
        "runs every gauge's Update and Draw, at the display's rate while anything moves and not\n"
        "at all while nothing does. The mouse goes to the gauges' mouse areas as --click does;\n"
        "holding the button, moves repeat the call, and while a knob is held its variables are\n"
        "the user's, not the profile's, until the release. The title bar shows the gauge under\n"
        "the pointer, its help number and cursor code, the tokens it reads by name, raw value\n"
        "and what the gauge shows (degrees C, psi, RPM, lever per cent), the variable the keys\n"
        "change, the profile's time, the zoom and the latest picture saved.\n"
        "Keys: Tab / Shift+Tab choose a variable, Up / Down step it, Page Up / Page Down ten\n"
        "steps; Space pauses and resumes the profile, R or Home restarts it (paused: at 0 s);\n"
        "1 to 4 choose the zoom, + and - change it by one; S saves what the window shows as\n"
        "PANEL-1.png (then -2, ...) beside the panel file, never over an earlier one; Escape\n"
        "closes. On closing every gauge's Kill runs and the final variables are printed; a\n"
        "gauge that faults is stopped (shown in red), the others run on, and the exit status is\n"
        "then 1. Needs an X display (DISPLAY).\n",
    .run = window,
    .inWorker = true,
    .plan = plan,
    .timeLimit = "The window has no overall time limit: it waits for its user.\n",
};

}  // namespace cli
