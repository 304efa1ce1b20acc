// One gauge run: the host driving one gauge of a checked module. Everything that driving a gauge
// changes lives here (the service table handed to the module, image records, the mouse-area
// list, faults, the call log); the module itself stays as loaded, so two runs of one module keep
// apart and a killed run leaves nothing behind. The simulation's variables belong to the
// simulation that the run reads and its lever events set (simulation/simulation.h).
//
// Module code always runs inside a guard: the x87 control word is the Windows default 0x027F
// (or the one a test sets) during the call and the caller's afterwards, the callee must remove
// exactly its own argument bytes (stdcall) and keep EBX, ESI, EDI and EBP, and a call into a slot
// this host does not offer (or a crash in module code) ends the module call and becomes a fault
// instead of a crash.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "module/image.h"
#include "module/record_names.h"
#include "run/mouse_area.h"
#include "simulation/sim_input.h"
#include "simulation/simulation.h"

namespace host {

/// The Windows default x87 control word: 53-bit precision, round to nearest, all exceptions masked.
constexpr uint16_t kModuleControlWord = 0x027F;

/// What QueryElements answers unless a test sets another value.
constexpr uint32_t kDefaultQueryResult = 0x51A7E0F1;

/// Slots in the host's table; every slot the host does not offer holds a stub that faults.
constexpr uint32_t kServiceSlotCount = 64;

/// One call that module code made into the host: the slot and its 32-bit arguments in order.
struct HostCall {
  uint32_t slot;
  std::vector<uint32_t> args;
  /// e.g. "InstallElements(0x10002040, 0x10000000)"; SendEvent shows its numbers in decimal.
  std::string text() const;
};

/// The host's record of one element's loaded bitmap. The root's record is what the root's
/// `image` field points to; the gauge hands on the address kImageSizeOffset bytes into it.
struct ImageRecord {
  uint32_t resourceId;
  int32_t width;  // at kImageSizeOffset: the bitmap's size
  int32_t height;
  uint16_t bitsPerPixel;
  uint16_t reserved0;
  const gauge::ElementHeader* element;
  bool found;  // false when the module has no such bitmap: the size is then 0 by 0
  std::vector<uint8_t> bitmap;  // the resource bytes, BITMAPINFOHEADER first
};
static_assert(offsetof(ImageRecord, width) == gauge::kImageSizeOffset);
static_assert(offsetof(ImageRecord, height) == gauge::kImageSizeOffset + 4);

/// One value shown by the latest element refresh: a needle's value or one axis of a slider.
struct ShownValue {
  gauge::ElementHeader* element;
  char axis;  // 'n' needle, 'x' or 'y' slider axis
  double value;
};

/// One gauge run: drives the gauge of one module and owns all that driving it changes. Writes
/// its own service table into the module's ImportTable on construction and takes it out again
/// on destruction. Not copyable or movable: the table's address is handed to the module. A
/// service call is served (and recorded) by the run whose table the module called through, so
/// a test may swap the tables of two runs between calls.
class GaugeRun {
 public:
  /// A run on the simulation that every run of a panel shares; it must outlive the run.
  GaugeRun(Module& module, Simulation& simulation);
  /// A lone run, on a simulation of its own.
  explicit GaugeRun(Module& module);
  ~GaugeRun();
  GaugeRun(const GaugeRun&) = delete;
  GaugeRun& operator=(const GaugeRun&) = delete;

  Module& module() { return module_; }
  const Module& module() const { return module_; }
  /// The variables the gauge reads, which its lever events set.
  Simulation& simulation() { return simulation_; }
  const Simulation& simulation() const { return simulation_; }
  /// The tokens this gauge has read so far: its elements' variables, and those its code had
  /// the host read (InitializeVariable, ReadVariable).
  const TokenSet& tokensRead() const { return tokensRead_; }

  /// What QueryElements answers (kDefaultQueryResult unless set).
  void setQueryResult(uint32_t value) { queryResult_ = value; }
  uint32_t queryResult() const { return queryResult_; }

  /// Calls one of the gauge's seven routines under the guard: Install is handed the module
  /// handle as the resource handle, Generate `generateValue`. What the routine returned (Query's
  /// answer), or the run's fault line when the gauge faulted in it.
  Result<uint32_t> call(Routine routine, uint32_t generateValue = 0);

  /// Told before each routine of `run` is called and again after it returned.
  struct RoutineWatch {
    std::function<void(Routine)> before;
    std::function<void(Routine)> after;
  };
  /// Calls `routines` in turn, stopping after the first in which the gauge faulted; fails with
  /// the run's fault line then.
  Result<void> run(std::span<const Routine> routines, const RoutineWatch& watch = {});
  Result<void> run(std::initializer_list<Routine> routines, const RoutineWatch& watch = {}) {
    return run(std::span<const Routine>(routines.begin(), routines.size()), watch);
  }
  /// The start every verb, the panel and the tests give a gauge: sets `settings` in the
  /// simulation, then runs Install and Initialize.
  Result<void> start(std::span<const TokenSetting> settings, const RoutineWatch& watch = {});

  /// The x87 control word loaded for every call into module code (kModuleControlWord unless
  /// set); the caller's is restored after each call.
  void setModuleControlWord(uint16_t word) { moduleControlWord_ = word; }
  /// Bytes by which the latest guarded call left ESP off: 0 when the callee removed exactly its
  /// own arguments, -4 for a one-argument callee that removed none.
  int32_t lastStackImbalance() const { return lastStackImbalance_; }
  /// The x87 control word that module code left at the end of the latest guarded call.
  uint16_t lastModuleControlWord() const { return lastModuleControlWord_; }

  /// A value callback or mouse function, called under the guard (x87 at the module control
  /// word): what it returned, or none when it faulted (the run's fault() says how).
  std::optional<double> callValue(gauge::ValueCallback callback, gauge::ModuleVariable* variable);
  std::optional<int32_t> callMouse(gauge::MouseFunction function, gauge::PixelPoint point, uint32_t flags);
  /// Dispatches a click at `point` (pixels of the background) to the child area that
  /// childAreaAt finds in this run's mouse-area list, through clickArea. A point outside every
  /// child calls nothing; so does any point when the gauge handed over no list or has been
  /// killed.
  Click click(gauge::PixelPoint point);
  /// Calls the mouse function of area `area` of the list (a child that a click found) with
  /// `point` made relative to the area's box, inside it or not, and the area's mouseFlags as
  /// the flag word, through callMouse. Calls nothing (area -1) when the list has no such area.
  Click clickArea(int area, gauge::PixelPoint point);

  /// The mouse-area list that the gauge handed to InstallMouseAreas in this run (checked), up to
  /// its ListEnd record; empty before, and again once the gauge unregisters it or is killed.
  std::span<const gauge::MouseArea> mouseAreas() const { return {mouseAreas_, mouseAreaCount_}; }

  /// Every service call since the last clearCalls, in order.
  const std::vector<HostCall>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  /// The callback results of the latest InitializeElements or UpdateElements, in tree order.
  const std::vector<ShownValue>& shownValues() const { return shownValues_; }

  /// The first fault since construction or clearFault, none while the gauge has not faulted: a
  /// call into a slot this host does not offer ("module called service slot 30, which this
  /// host does not offer"), a stack or register imbalance, a crash in module code, or a service
  /// handed a bad record.
  std::optional<std::string> fault() const;
  /// The first fault as the one line that reports it ("k.throttle.gau: Install: ..."); none
  /// while the gauge has not faulted.
  std::optional<std::string> faultLine() const;
  void clearFault() { faults_.clear(); }

  /// The image records of the installed tree, in tree order; empty before Install, after Kill.
  const std::vector<std::unique_ptr<ImageRecord>>& images() const { return images_; }
  const ImageRecord* image(const gauge::ElementHeader* element) const;

  gauge::HostServiceTable* serviceTable() { return &table_.services; }

  /// Run inside UpdateElements after the callbacks (tests use it).
  std::function<void()> onUpdateElements;

 private:
  friend struct HostServices;  // the services and the guard reach the run through it

  struct Table {
    gauge::HostServiceTable services;
    void* more[kServiceSlotCount - sizeof(gauge::HostServiceTable) / sizeof(void*)];
  };
  static_assert(sizeof(Table) == kServiceSlotCount * sizeof(void*));

  /// What a callee left in its return registers.
  struct CalleeReturn {
    uint32_t eax;
    double st0;  // the result of a callee that returns a double; undefined for any other
  };
  /// Calls `function` under the guard with `args` pushed as stdcall arguments: what it
  /// returned, or none when the call faulted, its fault recorded in this run (every fault that
  /// ends a call is recorded in the run of the call's frame before the call is abandoned).
  /// Allocates nothing but the text of a fault.
  std::optional<CalleeReturn> guardedCall(const char* what, const void* function, const uint32_t* args,
                                          uint32_t argc, bool returnsDouble);
  void addFault(std::string message);
  /// A fault of this run as the one line that reports it: "k.throttle.gau: Install: ...".
  std::string lineOf(const std::string& fault) const;
  /// The faults recorded in this run since it had `before` of them, the first of them first.
  std::span<const std::string> faultsSince(size_t before) const {
    return std::span<const std::string>(faults_).subspan(before < faults_.size() ? before : faults_.size());
  }
  /// A variable as the gauge reads it, noted among this run's and the simulation's tokensRead().
  double readVariable(uint32_t token) {
    tokensRead_.insert(token);
    return simulation_.readByGauge(token);
  }
  /// Hands the module this run's table.
  void attach();

  Module& module_;
  std::unique_ptr<Simulation> ownSimulation_;  // a lone run's; declared before simulation_
  Simulation& simulation_;
  TokenSet tokensRead_;
  Table table_;
  uint32_t queryResult_ = kDefaultQueryResult;
  ModuleHandle installHandle_ = nullptr;  // the resource handle Install was handed
  std::vector<HostCall> calls_;
  std::vector<ShownValue> shownValues_;
  std::vector<std::string> faults_;  // every fault since construction or clearFault, in order
  std::vector<std::unique_ptr<ImageRecord>> images_;
  gauge::MouseArea* mouseAreas_ = nullptr;
  size_t mouseAreaCount_ = 0;
  int32_t lastStackImbalance_ = 0;
  uint16_t moduleControlWord_ = kModuleControlWord;
  uint16_t lastModuleControlWord_ = kModuleControlWord;
};

}  // namespace host
