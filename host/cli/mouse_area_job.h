// The one thing about a module file that only its code reveals: the mouse-area list that Install
// hands over, and the image records that InstallElements made. A worker loads the module, runs
// Install, hands both back and runs Kill; the command that asks never runs module code.
#pragma once

#include <string>
#include <vector>

#include "gauge_abi.h"

namespace cli {

struct InstalledGauge {
  std::vector<std::string> imageLines;  // the dump of the worker's image records
  uintptr_t mouseAreaList = 0;  // where the list lies in the worker's image of the module
  std::vector<gauge::MouseArea> mouseAreas;  // the checked list, ListEnd included; empty: none
};

/// Runs the job in a worker. Returns 0 with `out` filled, else the exit status after the one
/// line that says what went wrong (the gauge's fault, a crash or hang, a malformed answer).
int installedGauge(const std::string& path, InstalledGauge& out);

}  // namespace cli
