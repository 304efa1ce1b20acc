// The host driving one gauge: its table in the module's ImportTable, the seven routines, value
// callbacks and mouse functions, each called under the guard.
#include <algorithm>
#include <cmath>
#include <limits>

#include "call_guard.h"
#include "host_services.h"

namespace host {

// The crash guard is in place and the table is filled before the module's ImportTable points at
// it, so the module never sees a half-filled table. This host then becomes the latest one and
// joins the list of hosts.
Host::Host(Module& module) : module_(module) {
  installCrashGuard();
  Services::fillTable(*this);
  module_.importTable().serviceTable = &table_.services;
  Services::latest = this;
  Services::hosts.push_back(this);
}

// The module's pointer and `latest` are cleared only while they still belong to this host, because
// a host made later may have replaced them. `latest` becomes null; it does not go back to an
// earlier host.
Host::~Host() {
  if (module_.importTable().serviceTable == &table_.services)
    module_.importTable().serviceTable = nullptr;
  if (Services::latest == this) Services::latest = nullptr;
  std::erase(Services::hosts, this);
}

void Host::addFault(std::string message) { faults_.push_back(std::move(message)); }

// Calls `function` with `argc` 32-bit words under the guard, then compares stack, registers and
// x87 state with what the calling convention demands, recording a fault for each breach. Returns
// true when the call completed and these checks added no fault. A failed check still hands over
// `eax` and `st0`; a NULL function or an aborted call leaves them at 0 and NaN.
bool Host::guardedCall(const char* what, const void* function, const uint32_t* args,
                       uint32_t argc, bool returnsDouble, uint32_t* eax, double* st0) {
  GuardFrame frame{};
  frame.moduleControlWord = moduleControlWord_;
  frame.returnsDouble = returnsDouble;
  // Frames form a chain, so a guarded call made while another is running can put the outer frame
  // back when it ends.
  frame.previous = gaugehost_current_frame;
  frame.host = this;
  frame.what = what;
  if (st0) *st0 = std::numeric_limits<double>::quiet_NaN();
  if (eax) *eax = 0;
  if (function == nullptr) {
    addFault(std::string(what) + ": NULL function");
    return false;
  }
  gaugehost_current_frame = &frame;
  const uint32_t aborted = gaugehost_guarded_call(&frame, function, args, argc);
  // Restored before the abort test, so an aborted call does not leave the global pointing at a
  // frame that is about to go out of scope.
  gaugehost_current_frame = frame.previous;
  if (aborted) {
    lastStackImbalance_ = 0;
    return false;
  }
  lastModuleControlWord_ = frame.controlWordAfter;
  // Zero when the function removed exactly its own arguments. One that takes 4 bytes but removes
  // none gives -4, which the message turns into 4 - 4 = 0 bytes removed.
  lastStackImbalance_ = static_cast<int32_t>(frame.espAfter - frame.espBefore);
  const size_t faultsBefore = faults_.size();
  if (lastStackImbalance_ != 0)
    addFault(std::string(what) + " removed " +
             std::to_string(static_cast<int32_t>(argc * 4) + lastStackImbalance_) +
             " bytes of arguments from the stack, expected its " + std::to_string(argc * 4));
  // x86 calling conventions require a function to give these four registers back unchanged.
  const std::pair<uint32_t, uint32_t> kept[] = {{frame.savedEbx, frame.calleeEbx},
                                                {frame.savedEsi, frame.calleeEsi},
                                                {frame.savedEdi, frame.calleeEdi},
                                                {frame.savedEbp, frame.calleeEbp}};
  const char* names[] = {"EBX", "ESI", "EDI", "EBP"};
  for (int i = 0; i < 4; ++i)
    if (kept[i].first != kept[i].second)
      addFault(std::string(what) + " did not preserve register " + names[i]);
  // Bits 11 to 13 of the x87 status word hold the stack top, which goes down by one per push and
  // wraps at 8. From 0 to 7 gives (0 - 7) & 7 = 1 value pushed.
  const unsigned topBefore = (frame.statusWordBefore >> 11) & 7;
  const unsigned topAfter = (frame.statusWordAfter >> 11) & 7;
  const unsigned pushed = (topBefore - topAfter) & 7;
  if (pushed != (returnsDouble ? 1u : 0u))
    addFault(std::string(what) + " left " + std::to_string(pushed) +
             " values on the x87 register stack, expected " + (returnsDouble ? "1" : "0"));
  if (eax) *eax = frame.eax;
  if (st0) *st0 = frame.st0;
  return faults_.size() == faultsBefore;
}

uint32_t Host::query() {
  uint32_t result = 0;
  guardedCall("Query", reinterpret_cast<const void*>(module_.gauge().routines.query), nullptr, 0,
              false, &result, nullptr);
  return result;
}

void Host::install() {
  // Set before the call, so that it already holds during Install.
  installHandle_ = module_.handle();
  const uint32_t arg = static_cast<uint32_t>(module_.base());
  guardedCall("Install", reinterpret_cast<const void*>(module_.gauge().routines.install), &arg, 1,
              false, nullptr, nullptr);
}

void Host::initialize() {
  guardedCall("Initialize", reinterpret_cast<const void*>(module_.gauge().routines.initialize),
              nullptr, 0, false, nullptr, nullptr);
}

void Host::update() {
  guardedCall("Update", reinterpret_cast<const void*>(module_.gauge().routines.update), nullptr,
              0, false, nullptr, nullptr);
}

void Host::generate(uint32_t value) {
  guardedCall("Generate", reinterpret_cast<const void*>(module_.gauge().routines.generate),
              &value, 1, false, nullptr, nullptr);
}

void Host::draw() {
  guardedCall("Draw", reinterpret_cast<const void*>(module_.gauge().routines.draw), nullptr, 0,
              false, nullptr, nullptr);
}

void Host::kill() {
  guardedCall("Kill", reinterpret_cast<const void*>(module_.gauge().routines.kill), nullptr, 0,
              false, nullptr, nullptr);
}

bool Host::runLifecycle() {
  void (Host::*const steps[])() = {&Host::install, &Host::initialize, &Host::update, &Host::draw,
                                   &Host::kill};
  // The steps return nothing, so the number of faults shows whether one failed; this includes
  // faults recorded while the routine ran. The first step that adds one ends the run, and Kill is
  // then not called.
  const size_t faultsBefore = faults_.size();
  for (auto step : steps) {
    (this->*step)();
    if (faults_.size() != faultsBefore) return false;
  }
  return true;
}

double Host::callValue(gauge::ValueCallback callback, gauge::ModuleVariable* variable) {
  const uint32_t arg = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(variable));
  double value = 0;
  // A value is dropped for NaN if any check failed, even when the callback did return one.
  if (!guardedCall("value callback", reinterpret_cast<const void*>(callback), &arg, 1, true,
                   nullptr, &value))
    return std::numeric_limits<double>::quiet_NaN();
  return value;
}

int32_t Host::callMouse(gauge::MouseFunction function, gauge::PixelPoint point, uint32_t flags) {
  gauge::PixelPoint atCall = point;  // valid only during the call
  const uint32_t args[] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&atCall)), flags};
  uint32_t result = 0;
  if (!guardedCall("mouse function", reinterpret_cast<const void*>(function), args, 2, false,
                   &result, nullptr))
    return 0;
  return static_cast<int32_t>(result);
}

// Takes the first area in list order that holds the point and calls that one alone. Without a
// match no function is called, and the result carries just the point and its defaults.
Click Host::click(gauge::PixelPoint point) {
  Click out{.point = point};
  const gauge::MouseArea* list = mouseAreas_;
  for (size_t i = 0; list && i < mouseAreaCount_; ++i) {
    const gauge::MouseArea& area = list[i];
    if (area.kind != gauge::MouseAreaKind::Child || !area.function) continue;
    // The right and bottom edges are outside: a box at x 10 with width 5 holds 10 to 14.
    const gauge::PixelBox& box = area.box;
    // 64-bit sums: a box may reach to the end of the 32-bit range.
    if (point.x < box.x || point.y < box.y || int64_t{point.x} >= int64_t{box.x} + box.width ||
        int64_t{point.y} >= int64_t{box.y} + box.height)
      continue;
    out.area = static_cast<int>(i);
    out.box = box;
    // The function gets coordinates counted from its box's corner: a click at (12, 7) in a box at
    // (10, 5) arrives as (2, 2).
    out.relative = {point.x - box.x, point.y - box.y};
    out.flags = area.mouseFlags;
    out.result = callMouse(area.function, out.relative, area.mouseFlags);
    return out;
  }
  return out;
}

const ImageRecord* Host::image(const gauge::ElementHeader* element) const {
  // Matches by address, not content. The record stays owned by the host; null means that the
  // element has none.
  for (const auto& record : images_)
    if (record->element == element) return record.get();
  return nullptr;
}

}  // namespace host
