// A panel: several gauges on one picture, described by a plain-text panel file.
//
//   # comment lines and blank lines are skipped
//   ../dist/VELK_TORVANE_RPM.gau  VELK_TORVANE_RPM  20  20
//   set 135=2400
//
// A gauge line is MODULE_FILE GAUGE_NAME X Y: the module file (relative to the panel file's
// folder unless absolute; a field holding spaces is written in double quotes), the gauge name
// the module must hold (matched byte for byte), and the top-left corner of the gauge on the
// panel, whole pixels from 0 to kPanelLargest. A `set TOKEN=VALUE` line sets a simulation
// variable for every gauge of the panel, wherever it stands in the file. Errors name the file
// and the line: "panel.txt:3: expected MODULE GAUGE X Y".
#pragma once

#include <string>
#include <vector>

#include "frame.h"
#include "sim_input.h"

namespace host::render {

constexpr int kPanelLargest = 8192;  // largest X or Y of a gauge on a panel
constexpr int kPanelMargin = 16;  // pixels of panel right of and below the farthest gauge
constexpr Rgba kPanelColour = {30, 32, 36, 255};

struct PanelGauge {
  std::string module;  // as written in the file
  std::string gauge;
  int x = 0, y = 0;
  int line = 0;
};

struct Panel {
  std::string name;  // the file's name without its folder, for errors
  std::string folder;  // module paths are relative to it
  std::vector<PanelGauge> gauges;
  std::vector<TokenSetting> settings;
};

/// Parses a panel's text; `name` and `folder` are stored in `panel` as given.
bool parsePanel(const std::string& text, const std::string& name, const std::string& folder,
                Panel& panel, std::string& error);
/// Reads and parses the panel file at `path`.
bool readPanel(const std::string& path, Panel& panel, std::string& error);

/// `module` seen from `folder`: unchanged when absolute ("/x", "\\x", "C:..."), else joined.
std::string resolveModulePath(const std::string& folder, const std::string& module);

/// Draws the panel as the first frame of a live panel (live_panel.h): every gauge loaded,
/// handed the settings, run through Install, Initialize, Update and Draw, drawn, and killed,
/// on a dark panel big enough for every gauge plus kPanelMargin. `report` gets one line per
/// gauge with the values it showed; the first gauge that faulted gives the error.
bool drawPanel(const Panel& panel, Frame& picture, std::vector<std::string>& report,
               std::string& error);

}  // namespace host::render
