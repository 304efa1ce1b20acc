// A panel: several gauges, each at its place on one picture, and the settings they all start
// from. A panel file describes one (files/panel_file.h); the live panel runs one.
#pragma once

#include <string>
#include <vector>

#include "drawing/frame.h"
#include "simulation/sim_input.h"

namespace host {

constexpr int kPanelLargest = 8192;  // largest X or Y of a gauge on a panel
constexpr int kPanelMargin = 16;  // pixels of panel right of and below the farthest gauge
constexpr Rgba kPanelColour = {30, 32, 36, 255};

struct PanelGauge {
  std::string module;  // as written in the file
  std::string gauge;
  int x = 0, y = 0;
  /// The gauge's size on the panel, in panel pixels. Width 0: its background bitmap's own size,
  /// unscaled. Height 0 with a width: the height follows the background bitmap's shape
  /// (rounded). Every element is drawn scaled into this box (drawing/gauge_box.h).
  int width = 0, height = 0;
  int line = 0;
};

struct Panel {
  std::string name;  // the file's name without its folder, for errors
  std::string folder;  // module paths are relative to it
  std::vector<PanelGauge> gauges;
  std::vector<TokenSetting> settings;
  std::vector<int> settingLines;  // the line of the file that holds each setting; 0: none
};

/// `module` seen from `folder`: unchanged when absolute ("/x", "\\x", "C:..."), else joined.
std::string resolveModulePath(const std::string& folder, const std::string& module);

}  // namespace host
