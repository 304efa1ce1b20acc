// The panel a verb draws, from its command line: either panel file (open_panel.h), the
// window and gauges folder chosen, and the --set options after the file's own settings.
#pragma once

#include "cli/verb_options.h"
#include "common/result.h"
#include "panel/live_panel.h"
#include "panel/panel.h"

namespace cli {

/// The panel; a host panel file's warning lines go to stderr, and the verb goes on.
host::Result<host::Panel> openVerbPanel(const Arguments& arguments);

/// The live panel's placeholder lines, on stderr.
void printPanelWarnings(const host::LivePanel& live);

}  // namespace cli
