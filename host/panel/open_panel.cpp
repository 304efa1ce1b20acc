// Opening a panel of either file.
#include "panel/open_panel.h"

#include <algorithm>

#include "files/ini_file.h"
#include "files/text_file.h"
#include "panel/cfg_panel.h"
#include "panel/panel_file.h"

namespace host {

// Sends a path to one of two readers by its ending and turns a .cfg file into the one window
// chosen. openPanel parses the whole text first, then passes the result to cfgWindowPanel along
// with the gauges folder.
bool isCfgPanel(const std::string& path) { return path.size() > 4 && sameName(path.substr(path.size() - 4), ".cfg"); }

std::string panelFolder(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  // Keeping at least one character makes "/panel.cfg" give "/" instead of an empty folder.
  return slash == std::string::npos ? "." : path.substr(0, std::max<size_t>(slash, 1));
}

Result<Panel> openPanel(const std::string& path, const PanelChoice& choice, std::vector<std::string>& warnings) {
  if (!isCfgPanel(path)) return readPanel(path);
  const Result<std::string> text = readTextFile(path);
  if (!text) return text.failure();
  const PanelCfg cfg = parsePanelCfg(*text, baseName(path), panelFolder(path));
  for (const Finding& finding : cfg.findings)
    if (finding.level != FindingLevel::Note) warnings.push_back(findingLine(cfg.name, finding));
  return cfgWindowPanel(cfg, choice.window, gaugesFolderFor(path, choice.gauges));
}

}  // namespace host
