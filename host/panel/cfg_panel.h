// One window of a host's panel file made into a panel the live panel runs: its background read,
// its units mapped onto the background's pixels (background width / size_mm pixels a unit; one
// without size_mm, one pixel a unit), each gauge placed and sized in panel pixels and its module
// looked up (module_lookup.h). A gauge whose module is not there keeps its place with the reason
// in PanelGauge::problem, and is drawn as a placeholder.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "panel/module_lookup.h"
#include "panel/panel.h"
#include "panel/panel_cfg.h"

namespace host {

/// The panel of window `number` (which may hold no gauge); fails with one line for a window
/// without its [WindowNN] section, or a background that cannot be read.
Result<Panel> cfgWindowPanel(const PanelCfg& cfg, int number, const GaugesFolder& gauges);

/// The module file of a gauge line: FILE.gau in the gauges folder, matched without regard to
/// case; `problem` gets the line for one that is not there (the path looked in included).
std::string cfgModulePath(const CfgGauge& gauge, const GaugesFolder& gauges, std::string& problem);

/// The module files that every window's gauge lines name and the lookup finds.
std::vector<std::string> cfgModuleFiles(const PanelCfg& cfg, const GaugesFolder& gauges);

}  // namespace host
