// A verb's panel.
#include "cli/panel_input.h"

#include <cstdio>

namespace cli {

// Warnings are printed before the result is checked, so they appear even when the panel fails to
// open.
host::Result<host::Panel> openVerbPanel(const Arguments& arguments) {
  std::vector<std::string> warnings;
  host::Result<host::Panel> panel = host::openPanel(arguments.input, arguments.panel, warnings);
  for (const std::string& line : warnings) std::fprintf(stderr, "%s\n", line.c_str());
  if (!panel) return panel;
  for (const host::TokenSetting& setting : arguments.settings) {
    panel->settings.push_back(setting);
    panel->settingLines.push_back(0);
  }
  return panel;
}

void printPanelWarnings(const host::LivePanel& live) {
  for (const std::string& line : live.warnings()) std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace cli
