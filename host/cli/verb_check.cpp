// gaugehost check PANEL.cfg: everything the bench finds in a host's panel file, line by line.
#include <cstdio>

#include "cli/verb_options.h"
#include "files/text_file.h"
#include "panel/cfg_panel.h"
#include "panel/open_panel.h"
#include "panel/panel_check.h"

namespace cli {
namespace {

// Checks a host's panel file and prints what it finds, one line per finding. The plan and the verb
// each parse the same arguments anew through parse, which adds --gauges to the one plain argument
// and refuses a name that host::isCfgPanel does not accept. The plan reads the file only to name
// the module files and count them for the time limit; the check is handed the path again. Nothing
// is kept between the two.
host::Result<Arguments> parse(const std::vector<std::string>& args) {
  Arguments arguments;
  const auto own = [&](const std::string& arg, size_t& i) -> host::Result<OptionTaken> {
    if (arg == "--gauges") return take(optionValue(args, i), arguments.panel.gauges);
    // Every other argument is left to the shared reader, whose form turns --set and --out off, so
    // both end there as unknown options.
    return OptionTaken::No;
  };
  const host::Result<void> read =
      readArguments(args, {.input = "panel file", .settings = false, .out = false}, arguments, own);
  if (!read) return read.failure();
  if (!host::isCfgPanel(arguments.input))
    return host::fail("check reads a host's panel file, a name ending in .cfg, not \"" + arguments.input + "\"");
  return arguments;
}

/// Every window's modules: loading one runs its entry point.
host::Result<WorkerPlan> plan(const std::vector<std::string>& args) {
  const host::Result<Arguments> parsed = parse(args);
  if (!parsed) return parsed.failure();
  std::vector<std::string> modules;
  // A file that cannot be read is no failure of the plan: modules stays empty and the plan goes
  // out with no files and 0 units.
  if (const host::Result<std::string> text = host::readTextFile(parsed->input))
    modules = host::cfgModuleFiles(host::parsePanelCfg(*text, "", host::panelFolder(parsed->input)),
                                   host::gaugesFolderFor(parsed->input, parsed->panel.gauges));
  // Counted before the list is moved into the plan on the next line. Three module files make 3
  // units, so the limit is 6 + 3 = 9 call limits.
  const unsigned units = static_cast<unsigned>(modules.size());
  return WorkerPlan{.watch = {.moduleFiles = std::move(modules), .overallUnits = units}};
}

VerbStatus check(const std::vector<std::string>& args) {
  const host::Result<Arguments> parsed = parse(args);
  if (!parsed) return parsed.failure();
  const host::PanelCheck check = host::checkPanelCfg(parsed->input, parsed->panel.gauges);
  for (const host::Finding& finding : check.findings)
    std::printf("%s\n", host::findingLine(check.name, finding).c_str());
  // Only an error finding makes the status 1; a usage error has already left above as a failed
  // result, not as a status.
  return host::anyError(check.findings) ? 1 : 0;
}

}  // namespace

const Verb kCheckVerb{
    .name = "check",
    .usage = "panel.cfg [--gauges DIR]",
    .summary = "check a host's panel file line by line, every window and gauge",
    .details =
        "--gauges DIR   the folder the modules are looked for in (else SIM/Gauges for\n"
        "               SIM/Aircraft/NAME/Panel/panel.cfg, else the bench's own modules)\n"
        "One line per finding on stdout, panel.cfg:LINE: error|warning|note: ...; exit status 1\n"
        "when any is an error, 0 when all are warnings or notes. Errors: a module that is not\n"
        "there (with the folder looked in), a gauge the module does not hold (naming the one it\n"
        "does), a module that fails the host's checks, a line that does not parse, a background\n"
        "that cannot be read. Warnings: a gauge past its window's background, two gauges that\n"
        "overlap, a break in the gaugeNN or WindowNN numbering, a key or section given twice, a\n"
        "window listed without its section or the reverse, and what the bench cannot be sure\n"
        "the host reads as it does. Notes: the folder the modules were looked for in, each\n"
        "window's background, scale and the keys read but not drawn by, what was passed over.\n",
    .run = check,
    .inWorker = true,
    .plan = plan,
    .timeLimit = "The whole verb has a time limit of (6 + gauges) times the call limit.\n",
};

}  // namespace cli
