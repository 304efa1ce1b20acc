// The stand-in host: loads a gauge module, checks every record it will read, offers the panel
// services through its own service table, and drives the gauge's routines, value callbacks and
// mouse functions the way the host does, recording every call the module makes. One header per
// idea; this one gathers them for code that uses the whole host.
#pragma once

#include "gauge_run.h"
#include "module_image.h"
#include "simulation.h"
#include "text_format.h"
