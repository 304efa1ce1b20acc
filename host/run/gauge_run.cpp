// The host driving one gauge: its table in the module's ImportTable, the seven routines, value
// callbacks and mouse functions, each called under the guard.
#include <algorithm>
#include <cmath>
#include <limits>

#include "module/module_calls.h"
#include "run/call_guard.h"
#include "run/host_services.h"

namespace host {

GaugeRun::GaugeRun(Module& module) : module_(module) {
  installCrashGuard();
  Services::fillTable(*this);
  module_.importTable().serviceTable = &table_.services;
  Services::latest = this;
  Services::hosts.push_back(this);
}

GaugeRun::~GaugeRun() {
  if (module_.importTable().serviceTable == &table_.services)
    module_.importTable().serviceTable = nullptr;
  if (Services::latest == this) Services::latest = nullptr;
  std::erase(Services::hosts, this);
}

void GaugeRun::addFault(std::string message) { faults_.push_back(std::move(message)); }

bool GaugeRun::guardedCall(const char* what, const void* function, const uint32_t* args,
                       uint32_t argc, bool returnsDouble, uint32_t* eax, double* st0) {
  GuardFrame frame{};
  frame.moduleControlWord = moduleControlWord_;
  frame.returnsDouble = returnsDouble;
  frame.previous = gaugehost_current_frame;
  frame.host = this;
  frame.what = what;
  if (st0) *st0 = std::numeric_limits<double>::quiet_NaN();
  if (eax) *eax = 0;
  if (function == nullptr) {
    addFault(std::string(what) + ": NULL function");
    return false;
  }
  enteringModuleCode(module_.fileName().c_str(), what);
  gaugehost_current_frame = &frame;
  const uint32_t aborted = gaugehost_guarded_call(&frame, function, args, argc);
  gaugehost_current_frame = frame.previous;
  leftModuleCode();
  if (aborted) {
    lastStackImbalance_ = 0;
    if (frame.exceptionText[0]) Services::recordFault(*this, std::string(what) + ": " + frame.exceptionText);
    return false;
  }
  lastModuleControlWord_ = frame.controlWordAfter;
  lastStackImbalance_ = static_cast<int32_t>(frame.espAfter - frame.espBefore);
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

bool GaugeRun::call(Routine routine, uint32_t generateValue, uint32_t* result) {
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
  const size_t faultsBefore = faults_.size();
  uint32_t eax = 0;
  guardedCall(routineName(routine), routineAddress(module_.gauge().routines, routine), &arg, argc,
              false, &eax, nullptr);
  if (result) *result = eax;
  return faults_.size() == faultsBefore;
}

bool GaugeRun::run(std::span<const Routine> routines, const RoutineWatch& watch) {
  for (const Routine routine : routines) {
    if (watch.before) watch.before(routine);
    const bool ok = call(routine);
    if (watch.after) watch.after(routine);
    if (!ok) return false;
  }
  return true;
}

uint32_t GaugeRun::query() {
  uint32_t result = 0;
  call(Routine::Query, 0, &result);
  return result;
}

void GaugeRun::install() { call(Routine::Install); }
void GaugeRun::initialize() { call(Routine::Initialize); }
void GaugeRun::update() { call(Routine::Update); }
void GaugeRun::generate(uint32_t value) { call(Routine::Generate, value); }
void GaugeRun::draw() { call(Routine::Draw); }
void GaugeRun::kill() { call(Routine::Kill); }

bool GaugeRun::runLifecycle() {
  return run({Routine::Install, Routine::Initialize, Routine::Update, Routine::Draw, Routine::Kill});
}

double GaugeRun::callValue(gauge::ValueCallback callback, gauge::ModuleVariable* variable) {
  const uint32_t arg = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(variable));
  double value = 0;
  if (!guardedCall("value callback", reinterpret_cast<const void*>(callback), &arg, 1, true,
                   nullptr, &value))
    return std::numeric_limits<double>::quiet_NaN();
  return value;
}

int32_t GaugeRun::callMouse(gauge::MouseFunction function, gauge::PixelPoint point, uint32_t flags) {
  gauge::PixelPoint atCall = point;  // valid only during the call
  const uint32_t args[] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&atCall)), flags};
  uint32_t result = 0;
  if (!guardedCall("mouse function", reinterpret_cast<const void*>(function), args, 2, false,
                   &result, nullptr))
    return 0;
  return static_cast<int32_t>(result);
}

Click GaugeRun::click(gauge::PixelPoint point) {
  Click out{.point = point};
  const gauge::MouseArea* list = mouseAreas_;
  for (size_t i = 0; list && i < mouseAreaCount_; ++i) {
    const gauge::MouseArea& area = list[i];
    if (area.kind != gauge::MouseAreaKind::Child || !area.function) continue;
    const gauge::PixelBox& box = area.box;
    // 64-bit sums: a box may reach to the end of the 32-bit range.
    if (point.x < box.x || point.y < box.y || int64_t{point.x} >= int64_t{box.x} + box.width ||
        int64_t{point.y} >= int64_t{box.y} + box.height)
      continue;
    out.area = static_cast<int>(i);
    out.box = box;
    out.relative = {point.x - box.x, point.y - box.y};
    out.flags = area.mouseFlags;
    out.result = callMouse(area.function, out.relative, area.mouseFlags);
    return out;
  }
  return out;
}

const ImageRecord* GaugeRun::image(const gauge::ElementHeader* element) const {
  for (const auto& record : images_)
    if (record->element == element) return record.get();
  return nullptr;
}

}  // namespace host
