// How a module binds to the host: the two exported records and the one gauge each module holds.
#pragma once

#include "gauge_abi.h"

namespace gauge {

/// The module's one gauge; each gauge's sources define it, and Linkage lists it.
extern GaugeHeader moduleGauge;

}  // namespace gauge

// The exported records, under the host's undecorated names.
extern "C" gauge::Linkage Linkage;
extern "C" gauge::ImportTable ImportTable;

namespace gauge {

/// The host's service table, read from ImportTable at the moment of the call. The volatile read
/// keeps the compiler from reusing an earlier load: a host may swap tables between two calls.
inline HostServiceTable& hostServices() {
  return **static_cast<HostServiceTable* volatile*>(&::ImportTable.serviceTable);
}

}  // namespace gauge
