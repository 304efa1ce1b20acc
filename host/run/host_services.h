// Inside the host core: what the service functions, the guard and the element walk share.
#pragma once

#include "run/gauge_run.h"

namespace host {

struct GaugeRun::Services {
  /// Fills the host's table: the thirteen services, and a faulting stub in every other slot.
  static void fillTable(GaugeRun& host);
  /// The host that module code is calling into: the owner of the table in the calling module's
  /// ImportTable, else that of the innermost guarded call, else the most recently created host.
  static GaugeRun* current();
  /// Records a fault in `host` and in the host whose module call it ends, if that is another.
  static void recordFault(GaugeRun& host, std::string message);
  static void record(GaugeRun& host, gauge::ServiceSlot slot, std::vector<uint32_t> args);
  /// A service's check of the element it is handed: the module's root element.
  static bool rootElement(GaugeRun& host, gauge::ElementHeader* root, const char* service);

  // The service bodies; false when the service faulted and the module call must end.
  static bool installElements(GaugeRun& host, gauge::ElementHeader* root, void* resources);
  static bool refreshElements(GaugeRun& host, gauge::ElementHeader* root, const char* service);
  static bool killElements(GaugeRun& host, gauge::ElementHeader* root);
  static bool mouseAreas(GaugeRun& host, gauge::ServiceSlot slot, gauge::MouseArea* list,
                         gauge::GaugeHeader* header, void* backgroundSize);
  static void sendEvent(GaugeRun& host, uint32_t event, int32_t value);
  static bool readVariable(GaugeRun& host, gauge::ModuleVariable* variable, const char* service);

  static GaugeRun* latest;
  static std::vector<GaugeRun*> hosts;  // every live host, to find a table's owner
};

}  // namespace host
