// Readable dumps of a module's records, one "name: value" line per field, in the order the
// host reads them. Addresses are absolute; doubles read back bit for bit.
#pragma once

#include <string>
#include <vector>

#include "run/gauge_run.h"

namespace host {

/// Image, exports, Linkage, ImportTable, the gauge header and the element tree with its
/// tables and failure lists.
std::string dumpRecords(Module& module);
/// The mouse-area list that the gauge handed over to the run in Install ("mouse areas: none"
/// when it handed over none).
std::string dumpMouseAreas(const GaugeRun& run);
/// Every resource (type, id, language, size; width x height x bits for bitmaps).
std::string dumpResources(const Module& module);
/// The host's image records of the installed tree.
std::string dumpImages(const GaugeRun& host);

/// "BITMAP", "VERSION", ... for a well-known resource type, else its number or name.
std::string resourceTypeText(const ResourceName& type);

}  // namespace host
