// The empty functions live in their own file, so the compiler cannot see through the calls.
#include "do_nothing_services.h"

namespace bench {
namespace {

using gauge::ElementHeader;
using gauge::GaugeHeader;
using gauge::ModuleVariable;
using gauge::MouseArea;

// Fills the query, initialize, update, draw and kill slots alike, since those services share one
// signature; work added here would show up in all five.
uint32_t HOSTCALL elements(ElementHeader*) { return 0; }
uint32_t HOSTCALL installElements(ElementHeader*, gauge::ResourceHandle) { return 0; }
uint32_t HOSTCALL generateElements(ElementHeader*, uint32_t) { return 0; }
uint32_t HOSTCALL installMouseAreas(MouseArea*, GaugeHeader*, void*) { return 0; }
uint32_t HOSTCALL mouseAreas(MouseArea*, GaugeHeader*) { return 0; }
uint32_t HOSTCALL sendEvent(uint32_t, int32_t) { return 0; }
uint32_t HOSTCALL variable(ModuleVariable*) { return 0; }

}  // namespace

gauge::HostServiceTable& doNothingServices() {
  // Built on the first call and kept until the program ends, so a module's import table can hold
  // its address. Every caller gets the same writable table, so a changed slot stays changed for
  // the modules measured later.
  static gauge::HostServiceTable table{
      .reserved0 = {},
      .queryElements = elements,
      .installElements = installElements,
      .initializeElements = elements,
      .updateElements = elements,
      .generateElements = generateElements,
      .drawElements = elements,
      .reserved30 = nullptr,
      .killElements = elements,
      .installMouseAreas = installMouseAreas,
      .registerMouseAreas = mouseAreas,
      .unregisterMouseAreas = mouseAreas,
      .reserved35 = nullptr,
      .sendEvent = sendEvent,
      .reserved37 = nullptr,
      .initializeVariable = variable,
      .reserved39 = nullptr,
      .readVariable = variable,
  };
  return table;
}

// Must not read its argument: emptyCosts passes nullptr.
double HOSTCALL emptyValueCallback(gauge::ModuleVariable*) { return 0.0; }
int32_t HOSTCALL emptyMouseFunction(gauge::PixelPoint*, uint32_t) { return 0; }
// Returns a value so that routineCalls takes its summing branch, as it does for a routine with a
// result; emptyRoutine takes the branch without a sum.
uint32_t HOSTCALL emptyQuery() { return 0; }
void HOSTCALL emptyRoutine() {}
void HOSTCALL emptyRoutineWithArgument(uint32_t) {}

}  // namespace bench
