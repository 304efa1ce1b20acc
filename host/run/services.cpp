// The host's service table. Each service is a stdcall function with exactly the arguments the
// gauge passes; it records the call, then does its work. A slot the host does not offer holds a
// stub that records a fault naming the slot and ends the module call: the stub cannot know how
// many argument bytes it would have to remove, so it never returns to module code.
#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/text_format.h"
#include "run/call_guard.h"
#include "run/host_services.h"

namespace host {

using gauge::ElementHeader;
using gauge::ServiceSlot;

GaugeRun* HostServices::latest = nullptr;
std::vector<GaugeRun*> HostServices::hosts;

GaugeRun* HostServices::current() {
  GaugeRun* caller = gaugehost_current_frame ? gaugehost_current_frame->host : latest;
  if (!caller) return nullptr;
  // Gauge code reads ImportTable right before each call and calls through that table, so the
  // table in the field now is the one this call came through: its host serves the call.
  const void* table = caller->module_.importTable().serviceTable;
  for (GaugeRun* host : hosts)
    if (&host->table_.services == table) return host;
  return caller;
}

void HostServices::recordFault(GaugeRun& host, std::string message) {
  // The host whose module call the fault ends learns of it too.
  GuardFrame* frame = gaugehost_current_frame;
  if (frame && frame->host != &host) frame->host->faults_.push_back(message);
  host.faults_.push_back(std::move(message));
}

void HostServices::record(GaugeRun& host, ServiceSlot slot, std::vector<uint32_t> args) {
  host.calls_.push_back({static_cast<uint32_t>(slot), std::move(args)});
}

Result<void> HostServices::rootElement(GaugeRun& host, ElementHeader* root, ServiceSlot slot) {
  if (root == &host.module_.root().header) return success();
  const int index = host.module_.elementIndex(root);
  return serviceFault(slot, formatAddress(reinterpret_cast<uintptr_t>(root)) +
                                (index < 0 ? " is not an element of the gauge"
                                           : " is " + host.module_.elementName(root) + ", not the root element"));
}

namespace {
namespace service {

using S = HostServices;

/// EFLAGS' direction flag: string instructions run downwards while it is set.
constexpr uint32_t kDirectionFlag = 0x400;

uint32_t word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

/// Records the call of `slot` in `host` with its arguments, runs the body, and records the fault
/// it fails with; whether it served the call. What it made is gone when it returns.
template <typename Body>
bool served(GaugeRun& host, ServiceSlot slot, std::initializer_list<uint32_t> args, Body& body) {
  S::record(host, slot, std::vector<uint32_t>(args));
  const Result<void> done = body(host);
  if (!done) S::recordFault(host, done.reason());
  return done.ok();
}

/// Serves a call of `slot` for the run being called (served), and ends the module call when
/// the body faults. Nothing with a destructor lives in this frame when the call is abandoned.
/// Nothing of the host throws, but an allocation of the standard library's could, and no
/// exception may unwind into module code, which has no unwind data: serving is noexcept, so
/// an exhausted heap ends the process here.
template <typename Body>
void serve(ServiceSlot slot, std::initializer_list<uint32_t> args, Body&& body) noexcept {
  // The calling convention has the direction flag clear at every call, and the host's own code
  // relies on it: called with it set, its copies would run backwards over its memory. The flag
  // is cleared before anything else runs, and the call is the module's fault.
  uint32_t flags;
  asm volatile("pushfl\n\tpopl %0\n\tcld" : "=r"(flags) : : "memory", "cc");
  GaugeRun* host = S::current();
  if (flags & kDirectionFlag) {
    if (host) {
      S::record(*host, slot, std::vector<uint32_t>(args));
      S::recordFault(*host, serviceFault(slot, "module code called it with the direction flag set, which the calling convention forbids").reason);
    }
    abortModuleCall();
    return;
  }
  // Host code that runs meanwhile runs for the module (crashCause): counted on the call's frame,
  // which a fault abandons with the count.
  GuardFrame* frame = gaugehost_current_frame;
  if (frame) ++frame->servicesRunning;
  const bool ok = host && served(*host, slot, args, body);
  if (frame) --frame->servicesRunning;
  if (!ok) abortModuleCall();
}

uint32_t HOSTCALL queryElements(ElementHeader* root) {
  uint32_t result = 0;
  serve(ServiceSlot::QueryElements, {word(root)}, [&](GaugeRun& h) {
    Result<void> isRoot = S::rootElement(h, root, ServiceSlot::QueryElements);
    if (isRoot) result = h.queryResult();
    return isRoot;
  });
  return result;
}

uint32_t HOSTCALL installElements(ElementHeader* root, gauge::ResourceHandle resources) {
  serve(ServiceSlot::InstallElements, {word(root), word(resources)},
        [&](GaugeRun& h) { return S::installElements(h, root, resources); });
  return 0;
}

/// The services handed only the root: InitializeElements, UpdateElements, DrawElements,
/// KillElements.
template <ServiceSlot Slot>
uint32_t HOSTCALL elementsService(ElementHeader* root) {
  serve(Slot, {word(root)}, [&](GaugeRun& h) {
    if (Slot == ServiceSlot::InitializeElements || Slot == ServiceSlot::UpdateElements)
      return S::refreshElements(h, root, Slot);
    if (Slot == ServiceSlot::KillElements) return S::killElements(h, root);
    return S::rootElement(h, root, Slot);
  });
  return 0;
}

uint32_t HOSTCALL generateElements(ElementHeader* root, uint32_t value) {
  serve(ServiceSlot::GenerateElements, {word(root), value},
        [&](GaugeRun& h) { return S::rootElement(h, root, ServiceSlot::GenerateElements); });
  return 0;
}

uint32_t HOSTCALL installMouseAreas(gauge::MouseArea* list, gauge::GaugeHeader* header,
                                    void* backgroundSize) {
  serve(ServiceSlot::InstallMouseAreas, {word(list), word(header), word(backgroundSize)},
        [&](GaugeRun& h) {
          return S::mouseAreas(h, ServiceSlot::InstallMouseAreas, list, header, backgroundSize);
        });
  return 0;
}

/// RegisterMouseAreas and UnregisterMouseAreas.
template <ServiceSlot Slot>
uint32_t HOSTCALL mouseAreasService(gauge::MouseArea* list, gauge::GaugeHeader* header) {
  serve(Slot, {word(list), word(header)},
        [&](GaugeRun& h) { return S::mouseAreas(h, Slot, list, header, nullptr); });
  return 0;
}

uint32_t HOSTCALL sendEvent(uint32_t event, int32_t value) {
  serve(ServiceSlot::SendEvent, {event, static_cast<uint32_t>(value)}, [&](GaugeRun& h) {
    h.simulation().sendEvent(event, value);
    return success();
  });
  return 0;
}

/// InitializeVariable and ReadVariable.
template <ServiceSlot Slot>
uint32_t HOSTCALL variableService(gauge::ModuleVariable* variable) {
  serve(Slot, {word(variable)}, [&](GaugeRun& h) { return S::readVariable(h, variable, Slot); });
  return 0;
}

void unknownSlot(uint32_t slot) noexcept {
  if (GaugeRun* host = S::current()) {
    S::record(*host, static_cast<ServiceSlot>(slot), {});
    S::recordFault(*host, "module called service slot " + std::to_string(slot) +
                              ", which this host does not offer");
  }
}

template <uint32_t Slot>
void HOSTCALL stub() {
  unknownSlot(Slot);
  abortModuleCall();
}

template <size_t... Slots>
constexpr std::array<void*, sizeof...(Slots)> stubs(std::index_sequence<Slots...>) {
  return {reinterpret_cast<void*>(&stub<Slots>)...};
}

}  // namespace service
}  // namespace

void HostServices::fillTable(GaugeRun& host) {
  host.table_ = {
      .services = {
          .reserved0 = {},
          .queryElements = service::queryElements,
          .installElements = service::installElements,
          .initializeElements = service::elementsService<ServiceSlot::InitializeElements>,
          .updateElements = service::elementsService<ServiceSlot::UpdateElements>,
          .generateElements = service::generateElements,
          .drawElements = service::elementsService<ServiceSlot::DrawElements>,
          .reserved30 = nullptr,
          .killElements = service::elementsService<ServiceSlot::KillElements>,
          .installMouseAreas = service::installMouseAreas,
          .registerMouseAreas = service::mouseAreasService<ServiceSlot::RegisterMouseAreas>,
          .unregisterMouseAreas = service::mouseAreasService<ServiceSlot::UnregisterMouseAreas>,
          .reserved35 = nullptr,
          .sendEvent = service::sendEvent,
          .reserved37 = nullptr,
          .initializeVariable = service::variableService<ServiceSlot::InitializeVariable>,
          .reserved39 = nullptr,
          .readVariable = service::variableService<ServiceSlot::ReadVariable>,
      },
      .more = {},
  };
  // Every slot the host does not offer (the reserved ones, and all past the table): its stub.
  static const auto stubs = service::stubs(std::make_index_sequence<kServiceSlotCount>());
  void** slots = reinterpret_cast<void**>(&host.table_);
  for (uint32_t slot = 0; slot < kServiceSlotCount; ++slot)
    if (!slots[slot]) slots[slot] = stubs[slot];
}

}  // namespace host
