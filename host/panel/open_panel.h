// A panel from either file: a name ending in .cfg (in any case) is the host's panel
// configuration, one of whose windows is drawn; any other is the bench's own panel file.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "panel/panel.h"

namespace host {

/// What the command line chooses of a host's panel file.
struct PanelChoice {
  int window = 0;  // --window NN
  std::string gauges;  // --gauges DIR; "": found from the panel's place (module_lookup.h)
};

bool isCfgPanel(const std::string& path);

/// The panel at `path`. For a host's panel file, `warnings` gets the file's error and warning
/// lines ("panel.cfg:12: warning: ..."), which leave the rest of the panel to be drawn.
Result<Panel> openPanel(const std::string& path, const PanelChoice& choice, std::vector<std::string>& warnings);

/// The folder and name of a panel file's path: "." for a bare name.
std::string panelFolder(const std::string& path);

}  // namespace host
