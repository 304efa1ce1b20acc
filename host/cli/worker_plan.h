// What the command reads for itself before a verb's worker runs (verbs.h, WorkerPlan): the
// module files a verb hands the worker, from its arguments or its panel file.
#pragma once

#include <string>
#include <vector>

#include "panel/open_panel.h"

namespace cli {

/// The module files of the panel file at `path`, as the worker will load them (those found);
/// none when the panel cannot be read (the worker then says why).
std::vector<std::string> panelModuleFiles(const std::string& path, const host::PanelChoice& choice);

}  // namespace cli
