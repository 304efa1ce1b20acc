// `check` of a host's panel file: everything the bench finds in it, line by line. What the
// text shows (panel_cfg.h), then for every window: its background, and for every gauge its
// module (there, passing the host's checks, holding the gauge named), its place and size in
// the background's pixels (a gauge reaching past the background, two gauges that overlap).
// Loading a module runs its entry point: check runs where module code may run (the worker).
#pragma once

#include <string>
#include <vector>

#include "panel/panel_finding.h"

namespace host {

struct PanelCheck {
  std::string name;  // the file's name, for the lines
  std::vector<Finding> findings;  // in line order; line 0 first
};

/// The findings of the host's panel file at `path`, its modules looked for in `gauges`
/// (--gauges; "": found from the panel's place). Fails for a file that cannot be read.
PanelCheck checkPanelCfg(const std::string& path, const std::string& gauges);

}  // namespace host
