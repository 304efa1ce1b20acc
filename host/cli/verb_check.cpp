// gaugehost check PANEL.cfg: everything the bench finds in a host's panel file, line by line.
#include <cstdio>

#include "cli/verb_options.h"
#include "files/text_file.h"
#include "panel/cfg_panel.h"
#include "panel/open_panel.h"
#include "panel/panel_check.h"

namespace cli {
namespace {

Arguments parse(const std::vector<std::string>& args) {
  Arguments arguments;
  const auto own = [&](const std::string& arg, size_t& i) {
    if (arg != "--gauges") return false;
    arguments.panel.gauges = optionValue(args, i);
    return true;
  };
  readArguments(args, {.input = "panel file", .settings = false, .out = false}, arguments, own);
  if (!host::isCfgPanel(arguments.input))
    throw UsageError{"check reads a host's panel file, a name ending in .cfg, not \"" + arguments.input + "\""};
  return arguments;
}

/// Every window's modules: loading one runs its entry point.
WorkerPlan plan(const std::vector<std::string>& args) {
  const Arguments arguments = parse(args);
  std::vector<std::string> modules;
  if (const host::Result<std::string> text = host::readTextFile(arguments.input))
    modules = host::cfgModuleFiles(host::parsePanelCfg(*text, "", host::panelFolder(arguments.input)),
                                   host::gaugesFolderFor(arguments.input, arguments.panel.gauges));
  const unsigned units = static_cast<unsigned>(modules.size());
  return {.watch = {.moduleFiles = std::move(modules), .overallSeconds = host::overallLimitSeconds(units)}};
}

int check(const std::vector<std::string>& args) {
  const Arguments arguments = parse(args);
  const host::PanelCheck check = host::checkPanelCfg(arguments.input, arguments.panel.gauges);
  for (const host::Finding& finding : check.findings)
    std::printf("%s\n", host::findingLine(check.name, finding).c_str());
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
