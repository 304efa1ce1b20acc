// A panel: several gauges, each at its place on one picture, and the settings they all start
// from. Either panel file describes one: the bench's own (panel/panel_file.h) and one window of
// the host's panel configuration (panel/panel_cfg.h); the live panel runs one.
#pragma once

#include <string>
#include <vector>

#include "drawing/frame.h"
#include "simulation/sim_input.h"

namespace host {

constexpr int kPanelLargest = 8192;  // largest X or Y of a gauge on a panel
constexpr int kPanelMargin = 16;  // pixels of panel right of and below the farthest gauge

struct PanelGauge {
  std::string module;  // as written in the file, or the path a host panel file's lookup gave
  std::string gauge;  // "": the module's only gauge, whatever its name
  int x = 0, y = 0;
  /// The gauge's size on the panel, in panel pixels. Width 0: its background bitmap's own size,
  /// unscaled. Height 0 with a width: the height follows the background bitmap's shape
  /// (rounded). Every element is drawn scaled into this box (drawing/gauge_box.h).
  int width = 0, height = 0;
  int line = 0;
  /// Why the bench cannot show the gauge, found as the file was read ("" when it can): a
  /// module that is not there. The live panel adds what it finds as it loads the module.
  std::string problem;
};

struct Panel {
  std::string name;  // the file's name without its folder, for errors
  std::string folder;  // module paths are relative to it
  std::vector<PanelGauge> gauges;
  std::vector<TokenSetting> settings;
  std::vector<int> settingLines;  // the line of the file that holds each setting; 0: none

  // What a window of the host's panel file adds; a panel of the bench's own file leaves them.
  /// The window's background, drawn under the gauges; empty: the dark panel, as large as the
  /// gauges need plus kPanelMargin.
  Frame background;
  /// Panel pixels a unit of the window (background width / size_mm); 0: gauges at their
  /// bitmaps' size unless given. A gauge without a width gets its header's default size.
  double pixelsPerUnit = 0;
  /// A gauge the bench cannot show is drawn as a labelled placeholder of its place and size,
  /// with one warning line, as the host leaves its place empty; false: it fails the panel.
  bool placeholders = false;
};

/// `module` seen from `folder`: unchanged when absolute ("/x", "\\x", "C:..."), else joined.
std::string resolveModulePath(const std::string& folder, const std::string& module);

}  // namespace host
