// A panel: several gauges on one picture, described by a plain-text panel file.
//
//   # comment lines and blank lines are skipped
//   ../dist/VELK_TORVANE_RPM.gau  VELK_TORVANE_RPM  20  20
//   set 135=2400
//
// A gauge line is MODULE_FILE GAUGE_NAME X Y [W [H]]: the module file (relative to the panel
// file's folder unless absolute; a field holding spaces is written in double quotes), the gauge
// name the module must hold (matched byte for byte), the top-left corner of the gauge on the
// panel, whole pixels from 0 to kPanelLargest, and optionally its size there, whole pixels from
// 1 to kPanelLargest (without W the bitmap's own size; without H the height that keeps the
// bitmap's shape: PanelGauge). A `set TOKEN=VALUE` line sets a simulation
// variable for every gauge of the panel, wherever it stands in the file. Errors name the file
// and the line: "panel.txt:3: expected MODULE GAUGE X Y [W [H]]".
#pragma once

#include <string>

#include "common/result.h"
#include "panel/panel.h"

namespace host {

/// Parses a panel's text; `name` and `folder` are stored in the panel as given.
Result<Panel> parsePanel(const std::string& text, const std::string& name, const std::string& folder);
/// Reads and parses the panel file at `path`.
Result<Panel> readPanel(const std::string& path);

}  // namespace host
