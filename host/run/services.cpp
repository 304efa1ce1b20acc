// The host's service table. Each service is a stdcall function with exactly the arguments the
// gauge passes; it records the call, then does its work. A slot the host does not offer holds a
// stub that records a fault naming the slot and ends the module call: the stub cannot know how
// many argument bytes it would have to remove, so it never returns to module code.
#include <array>
#include <utility>

#include "common/text_format.h"
#include "run/call_guard.h"
#include "run/host_services.h"

namespace host {

using gauge::ElementHeader;
using gauge::ServiceSlot;

GaugeRun* GaugeRun::Services::latest = nullptr;
std::vector<GaugeRun*> GaugeRun::Services::hosts;

GaugeRun* GaugeRun::Services::current() {
  GaugeRun* caller = gaugehost_current_frame ? gaugehost_current_frame->host : latest;
  if (!caller) return nullptr;
  // Gauge code reads ImportTable right before each call and calls through that table, so the
  // table in the field now is the one this call came through: its host serves the call.
  const void* table = caller->module_.importTable().serviceTable;
  for (GaugeRun* host : hosts)
    if (&host->table_.services == table) return host;
  return caller;
}

void GaugeRun::Services::recordFault(GaugeRun& host, std::string message) {
  // The host whose module call the fault ends learns of it too.
  GuardFrame* frame = gaugehost_current_frame;
  if (frame && frame->host != &host) frame->host->faults_.push_back(message);
  host.faults_.push_back(std::move(message));
}

void GaugeRun::Services::record(GaugeRun& host, ServiceSlot slot, std::vector<uint32_t> args) {
  host.calls_.push_back({static_cast<uint32_t>(slot), std::move(args)});
}

bool GaugeRun::Services::rootElement(GaugeRun& host, ElementHeader* root, const char* service) {
  if (root == &host.module_.root().header) return true;
  const int index = host.module_.elementIndex(root);
  recordFault(host, std::string(service) + ": " + formatAddress(reinterpret_cast<uintptr_t>(root)) +
                        (index < 0 ? " is not an element of the gauge"
                                   : " is " + host.module_.elementName(root) +
                                         ", not the root element"));
  return false;
}

namespace {
namespace service {

using S = GaugeRun::Services;

uint32_t word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

/// Runs a service body for the host being called; ends the module call when the body faults.
/// Nothing with a destructor lives in this frame when the call is abandoned.
template <typename Body>
void serve(Body&& body) {
  GaugeRun* host = S::current();
  bool ok = false;
  if (host) {
    try {
      ok = body(*host);
    } catch (const std::exception& e) {
      S::recordFault(*host, std::string("the host failed inside a service: ") + e.what());
    }
  }
  if (!ok) abortModuleCall();
}

uint32_t HOSTCALL queryElements(ElementHeader* root) {
  uint32_t result = 0;
  serve([&](GaugeRun& h) {
    S::record(h, ServiceSlot::QueryElements, {word(root)});
    if (!S::rootElement(h, root, "QueryElements")) return false;
    result = h.queryResult();
    return true;
  });
  return result;
}

uint32_t HOSTCALL installElements(ElementHeader* root, gauge::ResourceHandle resources) {
  serve([&](GaugeRun& h) {
    S::record(h, ServiceSlot::InstallElements, {word(root), word(resources)});
    return S::installElements(h, root, resources);
  });
  return 0;
}

uint32_t HOSTCALL initializeElements(ElementHeader* root) {
  serve([&](GaugeRun& h) {
    S::record(h, ServiceSlot::InitializeElements, {word(root)});
    return S::refreshElements(h, root, "InitializeElements");
  });
  return 0;
}

uint32_t HOSTCALL updateElements(ElementHeader* root) {
  serve([&](GaugeRun& h) {
    S::record(h, ServiceSlot::UpdateElements, {word(root)});
    return S::refreshElements(h, root, "UpdateElements");
  });
  return 0;
}

uint32_t HOSTCALL generateElements(ElementHeader* root, uint32_t value) {
  serve([&](GaugeRun& h) {
    S::record(h, ServiceSlot::GenerateElements, {word(root), value});
    return S::rootElement(h, root, "GenerateElements");
  });
  return 0;
}

uint32_t HOSTCALL drawElements(ElementHeader* root) {
  serve([&](GaugeRun& h) {
    S::record(h, ServiceSlot::DrawElements, {word(root)});
    return S::rootElement(h, root, "DrawElements");
  });
  return 0;
}

uint32_t HOSTCALL killElements(ElementHeader* root) {
  serve([&](GaugeRun& h) {
    S::record(h, ServiceSlot::KillElements, {word(root)});
    return S::killElements(h, root);
  });
  return 0;
}

uint32_t HOSTCALL installMouseAreas(gauge::MouseArea* list, gauge::GaugeHeader* header,
                                    void* backgroundSize) {
  serve([&](GaugeRun& h) {
    S::record(h, ServiceSlot::InstallMouseAreas, {word(list), word(header), word(backgroundSize)});
    return S::mouseAreas(h, ServiceSlot::InstallMouseAreas, list, header, backgroundSize);
  });
  return 0;
}

uint32_t HOSTCALL registerMouseAreas(gauge::MouseArea* list, gauge::GaugeHeader* header) {
  serve([&](GaugeRun& h) {
    S::record(h, ServiceSlot::RegisterMouseAreas, {word(list), word(header)});
    return S::mouseAreas(h, ServiceSlot::RegisterMouseAreas, list, header, nullptr);
  });
  return 0;
}

uint32_t HOSTCALL unregisterMouseAreas(gauge::MouseArea* list, gauge::GaugeHeader* header) {
  serve([&](GaugeRun& h) {
    S::record(h, ServiceSlot::UnregisterMouseAreas, {word(list), word(header)});
    return S::mouseAreas(h, ServiceSlot::UnregisterMouseAreas, list, header, nullptr);
  });
  return 0;
}

uint32_t HOSTCALL sendEvent(uint32_t event, int32_t value) {
  serve([&](GaugeRun& h) {
    S::record(h, ServiceSlot::SendEvent, {event, static_cast<uint32_t>(value)});
    S::sendEvent(h, event, value);
    return true;
  });
  return 0;
}

uint32_t HOSTCALL initializeVariable(gauge::ModuleVariable* variable) {
  serve([&](GaugeRun& h) {
    S::record(h, ServiceSlot::InitializeVariable, {word(variable)});
    return S::readVariable(h, variable, "InitializeVariable");
  });
  return 0;
}

uint32_t HOSTCALL readVariable(gauge::ModuleVariable* variable) {
  serve([&](GaugeRun& h) {
    S::record(h, ServiceSlot::ReadVariable, {word(variable)});
    return S::readVariable(h, variable, "ReadVariable");
  });
  return 0;
}

void unknownSlot(uint32_t slot) {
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

void GaugeRun::Services::fillTable(GaugeRun& host) {
  static const auto all = service::stubs(std::make_index_sequence<kServiceSlotCount>());
  void** slots = reinterpret_cast<void**>(&host.table_);
  for (uint32_t slot = 0; slot < kServiceSlotCount; ++slot) slots[slot] = all[slot];
  gauge::HostServiceTable& t = host.table_.services;
  t.queryElements = service::queryElements;
  t.installElements = service::installElements;
  t.initializeElements = service::initializeElements;
  t.updateElements = service::updateElements;
  t.generateElements = service::generateElements;
  t.drawElements = service::drawElements;
  t.killElements = service::killElements;
  t.installMouseAreas = service::installMouseAreas;
  t.registerMouseAreas = service::registerMouseAreas;
  t.unregisterMouseAreas = service::unregisterMouseAreas;
  t.sendEvent = service::sendEvent;
  t.initializeVariable = service::initializeVariable;
  t.readVariable = service::readVariable;
}

}  // namespace host
