// The host's panel configuration file, panel.cfg, as the bench reads it:
//
//   [Window Titles]
//   Window00=Main Panel
//
//   [Window00]
//   file=panel.bmp            the background, a BMP in the panel's folder
//   size_mm=400               the window's width in the panel's units (else the background's
//                             width in pixels)
//   position=7                read and shown by check; not used for drawing, as are
//   visible=1                 ident and window_size_ratio
//   ident=MAIN_PANEL
//   gauge00=VELK_TORVANE_RPM!VELK_TORVANE_RPM, 20, 20, 100
//   gauge01=k.throttle, 250, 40       FILE alone: the module's only gauge
//
// Sections and keys in any case; // and ; start a comment. A gauge line is FILE!GAUGE or FILE,
// then X, Y, and optionally W and H, whole numbers in the window's units: X and Y the gauge's
// top-left corner, W its width (else the gauge header's default size), H its height (else as
// its background bitmap's shape gives). Everything else is passed over and listed as a note.
// Reading the text finds what the text alone shows; what needs the files it names (the
// background, the modules) is found as a window is made into a panel (panel_window.h).
#pragma once

#include <string>
#include <vector>

#include "files/ini_file.h"
#include "panel/panel_finding.h"

namespace host {

struct CfgGauge {
  int line = 0;
  std::string key;  // as written: "gauge00"
  int number = 0;
  std::string file;  // the module, without ".gau"
  std::string gauge;  // "": the module's only gauge
  int x = 0, y = 0;
  int width = 0, height = 0;  // in the window's units; 0: not given
};

struct CfgWindow {
  int number = 0;
  int line = 0;  // of its [WindowNN] section; 0: listed in [Window Titles] only
  std::string title;
  int titleLine = 0;  // 0: no title
  std::string file;  // the background bitmap as written; "": none
  int fileLine = 0;
  double sizeMm = 0;  // 0: not given
  int sizeLine = 0;
  std::vector<IniKey> shownOnly;  // position, visible, ident, window_size_ratio
  std::vector<CfgGauge> gauges;  // by number
};

struct PanelCfg {
  std::string name;  // the file's name, for findings
  std::string folder;  // the panel's folder: the background lies in it
  std::vector<CfgWindow> windows;  // by number
  std::vector<Finding> findings;  // in line order
};

PanelCfg parsePanelCfg(const std::string& text, const std::string& name, const std::string& folder);

/// The window numbered `number`; nullptr when the file has none.
const CfgWindow* findWindow(const PanelCfg& cfg, int number);

/// "00" for 0: window and gauge numbers as the host writes them.
std::string twoDigits(int number);

}  // namespace host
