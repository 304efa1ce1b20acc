// A window of a host's panel file as a panel.
#include "panel/cfg_panel.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "files/bmp_file.h"

namespace host {
namespace {

int pixels(int units, double pixelsPerUnit) { return static_cast<int>(std::lround(units * pixelsPerUnit)); }

std::string windowList(const PanelCfg& cfg) {
  std::string list;
  for (const CfgWindow& window : cfg.windows)
    if (window.line > 0) list += (list.empty() ? "" : ", ") + twoDigits(window.number);
  return list.empty() ? "none" : list;
}

/// The background's path: the file in the panel's folder, its name matched without regard to
/// case as the host's file system does.
std::string backgroundPath(const PanelCfg& cfg, const std::string& file) {
  if (file.find_first_of("/\\") == std::string::npos)
    if (const std::optional<std::string> found = findIgnoringCase(cfg.folder, file)) return *found;
  return joinPath(cfg.folder, file);
}

}  // namespace

std::string cfgModulePath(const CfgGauge& gauge, const GaugesFolder& gauges, std::string& problem) {
  const std::string file = gauge.file + ".gau";
  if (const std::optional<std::string> found = findIgnoringCase(gauges.path, file)) return *found;
  problem = file + ": no such module in " + gauges.path + " (" + gauges.why + "; matched without regard to case)";
  return joinPath(gauges.path, file);
}

std::vector<std::string> cfgModuleFiles(const PanelCfg& cfg, const GaugesFolder& gauges) {
  std::vector<std::string> files;
  for (const CfgWindow& window : cfg.windows)
    for (const CfgGauge& gauge : window.gauges) {
      std::string problem;
      const std::string path = cfgModulePath(gauge, gauges, problem);
      if (problem.empty()) files.push_back(path);
    }
  return files;
}

Result<Panel> cfgWindowPanel(const PanelCfg& cfg, int number, const GaugesFolder& gauges) {
  const CfgWindow* window = findWindow(cfg, number);
  if (!window || window->line == 0)
    return fail(cfg.name + ": no [Window" + twoDigits(number) + "] section (windows: " + windowList(cfg) + ")");
  Panel panel;
  panel.name = cfg.name;
  panel.folder = "";  // the module paths are the lookup's, whole
  panel.placeholders = true;
  panel.pixelsPerUnit = 1;
  if (!window->file.empty()) {
    Result<Frame> background = readBmpFile(backgroundPath(cfg, window->file));
    if (!background) return fail(cfg.name + ":" + std::to_string(window->fileLine) + ": " + background.reason());
    panel.background = std::move(*background);
    if (window->sizeMm > 0) panel.pixelsPerUnit = panel.background.width() / window->sizeMm;
  }
  for (const CfgGauge& line : window->gauges) {
    PanelGauge gauge;
    gauge.line = line.line;
    gauge.module = cfgModulePath(line, gauges, gauge.problem);
    gauge.gauge = line.gauge;
    gauge.x = pixels(line.x, panel.pixelsPerUnit);
    gauge.y = pixels(line.y, panel.pixelsPerUnit);
    // A size given stays a size, however small the scale makes it (0 would mean "not given").
    gauge.width = line.width > 0 ? std::max(1, pixels(line.width, panel.pixelsPerUnit)) : 0;
    gauge.height = line.height > 0 ? std::max(1, pixels(line.height, panel.pixelsPerUnit)) : 0;
    panel.gauges.push_back(gauge);
  }
  return panel;
}

}  // namespace host
