// gaugehost panel PANEL.txt --out FILE.png: several gauges on one picture.
#include <cstdio>

#include "cli/panel_input.h"
#include "cli/traced_run.h"
#include "cli/unread_tokens.h"
#include "cli/verb_options.h"
#include "cli/worker_plan.h"
#include "drawing/block_zoom.h"
#include "panel/live_panel.h"
#include "simulation/simulation.h"

namespace cli {
namespace {

// Draws the gauges of a panel file into one picture and writes it as a PNG. The plan and the verb
// parse the arguments separately: the plan derives the modules, the time-limit units and the
// picture's name, while the verb opens the panel, has host::drawPanel draw the gauges, then zooms
// and writes the frame. drawPanel also fills the report, the warnings and the set of tokens read,
// which the verb prints or checks before it writes. Options adds the zoom to the shared arguments.
struct Options : Arguments {
  int zoom = host::kLeastZoom;
};

host::Result<Options> parse(const std::vector<std::string>& args) {
  Options options;
  const auto own = [&](const std::string& arg, size_t& i) -> host::Result<OptionTaken> {
    // take stores the zoom only when it reads; a bad value comes back as the usage error and ends
    // the parse.
    if (arg == "--zoom") return take(zoomOption(args, i), options.zoom);
    return OptionTaken::No;
  };
  const host::Result<void> read = readArguments(args, {.input = "panel file", .settings = true, .out = true, .panel = true}, options, own);
  if (!read) return read.failure();
  // readArguments insists on the panel file alone, so a missing --out is caught here, before the
  // plan or the verb does any work.
  if (options.out.empty()) return host::fail("--out FILE.png is needed");
  return options;
}

/// The panel's modules, its picture, and a time limit that grows with the gauges.
host::Result<WorkerPlan> plan(const std::vector<std::string>& args) {
  const host::Result<Options> parsed = parse(args);
  if (!parsed) return parsed.failure();
  const Options& options = *parsed;
  std::vector<std::string> modules = panelModuleFiles(options.input, options.panel);
  // Taken before the move below empties the list. Four modules make 4 units and a limit of 6 + 4 =
  // 10 call limits.
  const unsigned units = static_cast<unsigned>(modules.size());
  return WorkerPlan{.watch = {.moduleFiles = std::move(modules), .overallUnits = units},
                    .picture = options.out};
}

VerbStatus panel(const std::vector<std::string>& args) {
  const host::Result<Options> parsed = parse(args);
  if (!parsed) return parsed.failure();
  const Options& arguments = *parsed;
  const host::Result<host::Panel> panel = openVerbPanel(arguments);
  if (!panel) return failure(panel.reason());
  for (const host::TokenSetting& setting : panel->settings) printSetting(setting);
  std::vector<std::string> report;
  host::TokenSet read;
  std::vector<std::string> warnings;
  const host::Result<host::Frame> picture = host::drawPanel(*panel, report, read, warnings);
  // Warnings and report are printed before the picture is tested, so a draw that fails still shows
  // what was gathered until then; warnings go to stderr, the report to stdout.
  for (const std::string& line : warnings) std::fprintf(stderr, "%s\n", line.c_str());
  for (const std::string& line : report) std::printf("%s\n", line.c_str());
  if (!picture) return failure(picture.reason());
  // Needs the tokens drawPanel collected in read, so it can only follow the draw. The null is the
  // place where record passes its profile.
  warnUnreadTokens(*panel, nullptr, read);
  // Each pixel becomes a zoom x zoom block: a 300 x 200 panel at zoom 2 is written as 600 x 400.
  return writePicture(arguments.out, host::blockZoomed(*picture, arguments.zoom));
}

}  // namespace

const Verb kPanelVerb{
    .name = "panel",
    .usage = "PANEL.txt|panel.cfg [--set T=V]... [--window NN] [--gauges DIR] --out FILE.png [--zoom N]",
    .summary = "draw several gauges on one panel, as a panel file lays them out",
    .details =
        "--set TOKEN=VALUE   sets a simulation variable for every gauge, after the panel's own\n"
        "--window NN         for a host's panel file (.cfg): the window drawn (00)\n"
        "--gauges DIR        for a host's panel file: the folder its modules are looked for in\n"
        "                    (else SIM/Gauges for SIM/Aircraft/NAME/Panel/panel.cfg, else the\n"
        "                    bench's own modules beside gaugehost.exe)\n"
        "The panel file has one line per gauge, MODULE_FILE GAUGE_NAME X Y [W [H]] (the module\n"
        "relative to the panel file's folder, the gauge name the module must hold, the gauge's\n"
        "top-left corner on the panel, and its size there: without W its bitmap's own size,\n"
        "without H the height that keeps the bitmap's shape), and lines set TOKEN=VALUE for the\n"
        "simulation state of every gauge; # starts a comment line. Each gauge runs Install,\n"
        "Initialize, Update, Draw and Kill and is drawn, scaled into its size, on a dark panel\n"
        "big enough for all gauges plus a margin. Errors name the file and line, e.g.\n"
        "panel.txt:3: expected MODULE GAUGE X Y [W [H]].\n"
        "A host's panel file (a name in .cfg) draws one window at its background's size, each\n"
        "gauge scaled to its place; a gauge the bench cannot show is drawn as a placeholder,\n"
        "with one warning line (gaugehost check PANEL.cfg lists everything it finds).\n"
        "--zoom N  every pixel of the panel a block of N x N copies, N from 1 to 4, as the\n"
        "          window zooms (1)\n",
    .run = panel,
    .inWorker = true,
    .plan = plan,
    .timeLimit = "The whole verb has a time limit of (6 + gauges) times the call limit, which nothing\n"
                 "the worker does extends; a picture that does not read back whole is a failure.\n",
};

}  // namespace cli
