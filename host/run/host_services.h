// Inside the gauge run: what the service functions, the guard and the element walk share.
#pragma once

#include "run/gauge_run.h"

namespace host {

/// The service name of a slot, as faults write it: "UpdateElements".
inline const char* serviceName(gauge::ServiceSlot slot) {
  return gauge::serviceName(static_cast<uint32_t>(slot));
}

struct HostServices {
  /// Fills the run's table: the thirteen services, and a faulting stub in every other slot.
  static void fillTable(GaugeRun& host);
  /// The run that module code is calling into: the owner of the table in the calling module's
  /// ImportTable, else that of the innermost guarded call, else the most recently created run.
  static GaugeRun* current();
  /// Records a fault in `host` and in the run whose module call it ends, if that is another.
  static void recordFault(GaugeRun& host, std::string message);
  /// The same for a fault of the service in `slot`, named first: "UpdateElements: ...".
  static void recordFault(GaugeRun& host, gauge::ServiceSlot slot, const std::string& message) {
    recordFault(host, std::string(serviceName(slot)) + ": " + message);
  }
  static void record(GaugeRun& host, gauge::ServiceSlot slot, std::vector<uint32_t> args);
  /// A service's check of the element it is handed: the module's root element.
  static bool rootElement(GaugeRun& host, gauge::ElementHeader* root, gauge::ServiceSlot slot);

  // The service bodies; false when the service faulted and the module call must end.
  static bool installElements(GaugeRun& host, gauge::ElementHeader* root, void* resources);
  /// InitializeElements or UpdateElements.
  static bool refreshElements(GaugeRun& host, gauge::ElementHeader* root, gauge::ServiceSlot slot);
  static bool killElements(GaugeRun& host, gauge::ElementHeader* root);
  static bool mouseAreas(GaugeRun& host, gauge::ServiceSlot slot, gauge::MouseArea* list,
                         gauge::GaugeHeader* header, void* backgroundSize);
  /// InitializeVariable or ReadVariable.
  static bool readVariable(GaugeRun& host, gauge::ModuleVariable* variable, gauge::ServiceSlot slot);

  static GaugeRun* latest;
  static std::vector<GaugeRun*> hosts;  // every live run, to find a table's owner
};

}  // namespace host
