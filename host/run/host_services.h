// Inside the gauge run: what the service functions, the guard and the element walk share.
#pragma once

#include "run/gauge_run.h"

namespace host {

/// The service name of a slot, as faults write it: "UpdateElements".
inline const char* serviceName(gauge::ServiceSlot slot) {
  return gauge::serviceName(static_cast<uint32_t>(slot));
}

/// A fault of the service in `slot`, named first: "UpdateElements: ...".
inline Failure serviceFault(gauge::ServiceSlot slot, const std::string& message) {
  return fail(std::string(serviceName(slot)) + ": " + message);
}

struct HostServices {
  /// Fills the run's table: the thirteen services, and a faulting stub in every other slot.
  static void fillTable(GaugeRun& host);
  /// The run that module code is calling into: the owner of the table in the calling module's
  /// ImportTable, else that of the innermost guarded call, else the most recently created run.
  static GaugeRun* current();
  /// Records a fault in `host` and in the run whose module call it ends, if that is another.
  static void recordFault(GaugeRun& host, std::string message);
  static void record(GaugeRun& host, gauge::ServiceSlot slot, std::vector<uint32_t> args);
  /// A service's check of the element it is handed: the module's root element.
  static Result<void> rootElement(GaugeRun& host, gauge::ElementHeader* root, gauge::ServiceSlot slot);

  // The service bodies: each succeeds, or fails with the fault that ends the module call, as
  // the run records it (the service's own, named by serviceFault, or that of a callback the
  // service called, which the guard recorded first). The caller records the fault and ends the
  // call once the result is gone: nothing with a destructor may live in the frame it abandons.
  static Result<void> installElements(GaugeRun& host, gauge::ElementHeader* root, void* resources);
  /// InitializeElements or UpdateElements.
  static Result<void> refreshElements(GaugeRun& host, gauge::ElementHeader* root, gauge::ServiceSlot slot);
  static Result<void> killElements(GaugeRun& host, gauge::ElementHeader* root);
  static Result<void> mouseAreas(GaugeRun& host, gauge::ServiceSlot slot, gauge::MouseArea* list,
                                 gauge::GaugeHeader* header, void* backgroundSize);
  /// InitializeVariable or ReadVariable.
  static Result<void> readVariable(GaugeRun& host, gauge::ModuleVariable* variable, gauge::ServiceSlot slot);

  static GaugeRun* latest;
  static std::vector<GaugeRun*> hosts;  // every live run, to find a table's owner
};

}  // namespace host
