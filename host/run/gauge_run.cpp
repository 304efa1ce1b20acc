// The host driving one gauge: its table in the module's ImportTable, the seven routines, value
// callbacks and mouse functions, each called under the guard.
#include <algorithm>

#include "common/module_calls.h"
#include "run/call_guard.h"
#include "run/host_services.h"

namespace host {
namespace {

/// The fault of a module call refused for nesting `depth` deep, past kDeepestModuleCalls.
std::string tooDeepText(int32_t depth) {
  return "module code called back into the host's services until module calls nested " + std::to_string(depth) +
         " deep, past the host's bound of " + std::to_string(kDeepestModuleCalls);
}

}  // namespace

GaugeRun::GaugeRun(Module& module, Simulation& simulation)
    : module_(module), simulation_(simulation) {
  attach();
}

// Members initialize in declaration order, so `ownSimulation_` already holds its object when the
// reference `simulation_` is bound to it. Reordering the two would bind the reference through an
// empty pointer.
GaugeRun::GaugeRun(Module& module)
    : module_(module), ownSimulation_(std::make_unique<Simulation>()), simulation_(*ownSimulation_) {
  attach();
}

// Shared end of both constructors. The table is filled before the module gets its address, and the
// raw pointers left in `latest` and `hosts` are taken out again by the destructor.
void GaugeRun::attach() {
  installCrashGuard();
  HostServices::fillTable(*this);
  module_.importTable().serviceTable = &table_.services;
  HostServices::latest = this;
  HostServices::hosts.push_back(this);
}

GaugeRun::~GaugeRun() {
  // A later run on the same module replaces the pointer with its own table. Clearing it only when
  // it is still this run's keeps that later run connected.
  if (module_.importTable().serviceTable == &table_.services)
    module_.importTable().serviceTable = nullptr;
  if (HostServices::latest == this) HostServices::latest = nullptr;
  std::erase(HostServices::hosts, this);
}

void GaugeRun::addFault(std::string message) { faults_.push_back(std::move(message)); }

std::optional<std::string> GaugeRun::fault() const {
  if (faults_.empty()) return std::nullopt;
  return faults_.front();
}

std::optional<std::string> GaugeRun::faultLine() const {
  if (faults_.empty()) return std::nullopt;
  return lineOf(faults_.front());
}

std::string GaugeRun::lineOf(const std::string& fault) const { return module_.fileName() + ": " + fault; }

// Links a frame for the call, runs it, then checks what the callee left behind: stack, registers,
// direction flag and x87 stack. A failed check adds a fault and does not stop the later checks, so
// one call can record several.
std::optional<GaugeRun::CalleeReturn> GaugeRun::guardedCall(const char* what, const void* function,
                                                            const uint32_t* args, uint32_t argc,
                                                            bool returnsDouble) {
  GuardFrame frame{};
  frame.moduleControlWord = moduleControlWord_;
  frame.returnsDouble = returnsDouble;
  frame.previous = gaugehost_current_frame;
  frame.host = this;
  frame.what = what;
  frame.callee = function;
  if (function == nullptr) {
    addFault(std::string(what) + ": NULL function");
    return std::nullopt;
  }
  // The outermost module call has depth 1, and one made while it runs has depth 2.
  frame.depth = frame.previous ? frame.previous->depth + 1 : 1;
  // Refused before the frame is linked, so `gaugehost_current_frame` needs no restoring on this
  // path or on the NULL one above.
  if (frame.depth > kDeepestModuleCalls) {
    HostServices::recordFault(*this, std::string(what) + ": " + tooDeepText(frame.depth));
    return std::nullopt;
  }
  enteringModuleCode(module_.fileName().c_str(), what);
  gaugehost_current_frame = &frame;
  const uint32_t aborted = gaugehost_guarded_call(&frame, function, args, argc);
  // Unlinked before the abort check, because `frame` lives in this stack frame and must not stay
  // reachable after either return.
  gaugehost_current_frame = frame.previous;
  leftModuleCode();
  if (aborted) {
    // An abandoned call has no meaningful exit state: the imbalance is reset and
    // `lastModuleControlWord_` keeps its earlier value. An empty `exceptionText` means that no
    // fault is added here.
    lastStackImbalance_ = 0;
    if (frame.exceptionText[0]) HostServices::recordFault(*this, std::string(what) + ": " + frame.exceptionText);
    return std::nullopt;
  }
  lastModuleControlWord_ = frame.controlWordAfter;
  // The unsigned difference wraps and the cast makes it signed. A callee with one argument that
  // removes nothing leaves ESP 4 too low, giving -4, and the message below then says 4 + -4 = 0
  // bytes removed, expected 4.
  lastStackImbalance_ = static_cast<int32_t>(frame.espAfter - frame.espBefore);
  // Counted after the call, so only faults added by the checks below discard the return value.
  const size_t faultsBefore = faults_.size();
  if (lastStackImbalance_ != 0)
    addFault(std::string(what) + " removed " +
             std::to_string(static_cast<int32_t>(argc * 4) + lastStackImbalance_) +
             " bytes of arguments from the stack, expected its " + std::to_string(argc * 4));
  const std::pair<uint32_t, uint32_t> kept[] = {{frame.savedEbx, frame.calleeEbx},
                                                {frame.savedEsi, frame.calleeEsi},
                                                {frame.savedEdi, frame.calleeEdi},
                                                {frame.savedEbp, frame.calleeEbp}};
  const char* names[] = {"EBX", "ESI", "EDI", "EBP"};
  for (int i = 0; i < 4; ++i)
    if (kept[i].first != kept[i].second)
      addFault(std::string(what) + " did not preserve register " + names[i]);
  // The calling convention wants the direction flag clear on return; the guard has cleared it.
  if (frame.flagsAfter & kDirectionFlag) addFault(std::string(what) + " left the direction flag set");
  // Bits 11 to 13 of the status word hold the x87 stack top, which a push lowers by one modulo 8.
  // From 0, one push gives 7, and (0 - 7) & 7 = 1 value left. One pop too many shows as 7.
  const unsigned topBefore = (frame.statusWordBefore >> 11) & 7;
  const unsigned topAfter = (frame.statusWordAfter >> 11) & 7;
  const unsigned pushed = (topBefore - topAfter) & 7;
  if (pushed != (returnsDouble ? 1u : 0u))
    addFault(std::string(what) + " left " + std::to_string(pushed) +
             " values on the x87 register stack, expected " + (returnsDouble ? "1" : "0"));
  if (faults_.size() != faultsBefore) return std::nullopt;
  return CalleeReturn{.eax = frame.eax, .st0 = frame.st0};
}

Result<uint32_t> GaugeRun::call(Routine routine, uint32_t generateValue) {
  uint32_t arg = 0;
  uint32_t argc = 0;
  if (routine == Routine::Install) {
    installHandle_ = module_.handle();
    arg = static_cast<uint32_t>(module_.base());
    argc = 1;
  } else if (routine == Routine::Generate) {
    arg = generateValue;
    argc = 1;
  }
  // Counted before the call, so a fault recorded while the routine ran fails it even if the
  // routine itself returned normally.
  const size_t faultsBefore = faults_.size();
  uint32_t eax = 0;
  if (const std::optional<CalleeReturn> returned =
          guardedCall(routineName(routine), routineAddress(module_.gauge().routines, routine), &arg, argc, false))
    eax = returned->eax;
  // The run's first fault reports it, be it this call's or one before that nobody cleared.
  if (faults_.size() != faultsBefore) return fail(lineOf(faults_.front()));
  return eax;
}

Result<void> GaugeRun::run(std::span<const Routine> routines, const RoutineWatch& watch) {
  for (const Routine routine : routines) {
    if (watch.before) watch.before(routine);
    const Result<uint32_t> called = call(routine);
    // Runs before the result is examined, so each `before` is paired with an `after` even when the
    // routine faulted.
    if (watch.after) watch.after(routine);
    if (!called) return called.failure();
  }
  return success();
}

Result<void> GaugeRun::start(std::span<const TokenSetting> settings, const RoutineWatch& watch) {
  // Set ahead of Install, so both routines already see these values.
  simulation_.setVariables(settings);
  return run({Routine::Install, Routine::Initialize}, watch);
}

std::optional<double> GaugeRun::callValue(gauge::ValueCallback callback, gauge::ModuleVariable* variable) {
  const uint32_t arg = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(variable));
  // Passing true makes the guard expect exactly one value on the x87 stack, the returned double.
  const std::optional<CalleeReturn> returned =
      guardedCall("value callback", reinterpret_cast<const void*>(callback), &arg, 1, true);
  if (!returned) return std::nullopt;
  return returned->st0;
}

std::optional<int32_t> GaugeRun::callMouse(gauge::MouseFunction function, gauge::PixelPoint point,
                                           uint32_t flags) {
  gauge::PixelPoint atCall = point;  // valid only during the call
  const uint32_t args[] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&atCall)), flags};
  const std::optional<CalleeReturn> returned =
      guardedCall("mouse function", reinterpret_cast<const void*>(function), args, 2, false);
  if (!returned) return std::nullopt;
  return static_cast<int32_t>(returned->eax);
}

Click GaugeRun::click(gauge::PixelPoint point) {
  const int area = childAreaAt(mouseAreas(), point);
  if (area < 0) return {.point = point};
  return clickArea(area, point);
}

Click GaugeRun::clickArea(int area, gauge::PixelPoint point) {
  Click out{.point = point};
  // With three areas, 0 to 2 pass. Otherwise the result carries just the point.
  if (area < 0 || static_cast<size_t>(area) >= mouseAreaCount_) return out;
  // Refers into the list the gauge handed over. Everything needed from it is read before the mouse
  // function runs, since module code may change or unregister the list.
  const gauge::MouseArea& child = mouseAreas_[area];
  out.area = area;
  out.box = child.box;
  // A click at (120, 45) in a box at (100, 40) becomes (20, 5). A point left of or above the box
  // gives negative coordinates.
  out.relative = {point.x - child.box.x, point.y - child.box.y};
  out.flags = child.mouseFlags;
  out.result = callMouse(child.function, out.relative, child.mouseFlags);
  return out;
}

// Matches by the element's address, not its contents. The record stays owned by `images_`, so the
// pointer is good only while the record remains there.
const ImageRecord* GaugeRun::image(const gauge::ElementHeader* element) const {
  for (const auto& record : images_)
    if (record->element == element) return record.get();
  return nullptr;
}

}  // namespace host
