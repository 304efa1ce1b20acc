// One gauge run: the host driving one gauge of a checked module. Everything that driving a gauge
// changes lives here (the service table handed to the module, simulation variables, image
// records, the mouse-area list, faults, the call log); the module itself stays as loaded, so
// two runs of one module keep apart and a killed run leaves nothing behind.
//
// Module code always runs inside a guard: the x87 control word is the Windows default 0x027F
// (or the one a test sets) during the call and the caller's afterwards, the callee must remove
// exactly its own argument bytes (stdcall) and keep EBX, ESI, EDI and EBP, and a call into a slot
// this host does not offer (or a crash in module code) ends the module call and becomes a fault
// instead of a crash.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "module/module_image.h"
#include "module/record_names.h"
#include "simulation/simulation.h"

namespace host {

/// The Windows default x87 control word: 53-bit precision, round to nearest, all exceptions masked.
constexpr uint16_t kModuleControlWord = 0x027F;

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

/// A click's outcome: which child area took it and what its function was handed.
struct Click {
  gauge::PixelPoint point;  // on the background
  int area = -1;  // index of the child in the mouse-area list; -1: outside every child
  gauge::PixelBox box{};  // the child's box
  gauge::PixelPoint relative{};  // the point from the top-left corner of the child's box
  uint32_t flags = 0;  // the child's mouseFlags, handed on as the event's flag word
  int32_t result = 0;  // what the mouse function returned
  /// "click (30,15): MouseArea[1] box (0,15,59,90) at (30,0), flags 0x00800000, returned 0" or
  /// "click (70,5): outside every mouse area, nothing called".
  std::string text() const;
};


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
  explicit GaugeRun(Module& module);
  ~GaugeRun();
  GaugeRun(const GaugeRun&) = delete;
  GaugeRun& operator=(const GaugeRun&) = delete;

  Module& module() { return module_; }
  const Module& module() const { return module_; }

  /// Simulation variables by token; 0.0 for a token never set.
  void setVariable(uint32_t token, double value);
  double variable(uint32_t token) const;
  const std::map<uint32_t, double>& variables() const { return variables_; }

  /// What QueryElements answers (kDefaultQueryResult unless set).
  void setQueryResult(uint32_t value) { queryResult_ = value; }
  uint32_t queryResult() const { return queryResult_; }

  /// Calls one of the gauge's seven routines under the guard: Install is handed the module
  /// handle as the resource handle, Generate `generateValue`. True when the gauge did not fault
  /// in it; `result` gets what Query returned.
  bool call(Routine routine, uint32_t generateValue = 0, uint32_t* result = nullptr);

  /// Told before each routine of `run` is called and again after it returned.
  struct RoutineWatch {
    std::function<void(Routine)> before;
    std::function<void(Routine)> after;
  };
  /// Calls `routines` in turn, stopping after the first in which the gauge faulted; true when
  /// it faulted in none. Every verb, the panel and the tests start and drive gauges through it.
  bool run(std::span<const Routine> routines, const RoutineWatch& watch = {});
  bool run(std::initializer_list<Routine> routines, const RoutineWatch& watch = {}) {
    return run(std::span<const Routine>(routines.begin(), routines.size()), watch);
  }

  // Each routine on its own, for tests that take them one by one.
  uint32_t query();
  void install();
  void initialize();
  void update();
  void generate(uint32_t value);
  void draw();
  void kill();
  /// Install, Initialize, Update, Draw, Kill; stops after the first routine that faults.
  bool runLifecycle();

  /// The x87 control word loaded for every call into module code (kModuleControlWord unless
  /// set); the caller's is restored after each call.
  void setModuleControlWord(uint16_t word) { moduleControlWord_ = word; }

  /// A value callback or mouse function, called under the guard (x87 at the module control
  /// word). A faulted callback yields NaN, a faulted mouse function 0.
  double callValue(gauge::ValueCallback callback, gauge::ModuleVariable* variable);
  int32_t callMouse(gauge::MouseFunction function, gauge::PixelPoint point, uint32_t flags);
  /// Dispatches a click at `point` (pixels of the background) to the first Child of this run's
  /// mouse-area list whose box (x, y, width, height; half-open) contains it, with the point made
  /// relative to the box's top-left corner and the child's mouseFlags as the flag word, through
  /// callMouse. A point outside every child calls nothing; so does any point when the gauge
  /// handed over no list or has been killed.
  Click click(gauge::PixelPoint point);

  /// The mouse-area list that the gauge handed to InstallMouseAreas in this run (checked), else
  /// nullptr; gone again once the gauge unregisters it or is killed.
  const gauge::MouseArea* mouseAreas() const { return mouseAreas_; }
  size_t mouseAreaCount() const { return mouseAreaCount_; }

  /// Every service call since the last clearCalls, in order.
  const std::vector<HostCall>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }

  /// The callback results of the latest InitializeElements or UpdateElements, in tree order.
  const std::vector<ShownValue>& shownValues() const { return shownValues_; }

  /// The first fault since construction or clearFault, "" when none: a call into a slot this
  /// host does not offer ("module called service slot 30, which this host does not offer"), a
  /// stack or register imbalance, a crash in module code, or a service handed a bad record.
  std::string fault() const { return faults_.empty() ? std::string() : faults_.front(); }
  const std::vector<std::string>& faults() const { return faults_; }
  /// The first fault as the one line that reports it: "k.throttle.gau: Install: ...".
  std::string faultLine() const { return module_.fileName() + ": " + fault(); }
  void clearFault() { faults_.clear(); }

  /// Bytes by which the latest guarded call left ESP off: 0 when the callee removed exactly its
  /// own arguments, -4 for a one-argument callee that removed none.
  int32_t lastStackImbalance() const { return lastStackImbalance_; }
  /// The x87 control word that module code left at the end of the latest guarded call.
  uint16_t lastModuleControlWord() const { return lastModuleControlWord_; }

  /// The image records of the installed tree, in tree order; empty before Install, after Kill.
  const std::vector<std::unique_ptr<ImageRecord>>& images() const { return images_; }
  const ImageRecord* image(const gauge::ElementHeader* element) const;

  gauge::HostServiceTable* serviceTable() { return &table_.services; }

  /// Run inside UpdateElements after the callbacks (tests use it).
  std::function<void()> onUpdateElements;

  /// Internal: the services and the guard reach the host through these.
  struct Services;
  friend struct Services;

 private:
  struct Table {
    gauge::HostServiceTable services;
    void* more[kServiceSlotCount - sizeof(gauge::HostServiceTable) / sizeof(void*)];
  };
  static_assert(sizeof(Table) == kServiceSlotCount * sizeof(void*));

  /// Calls `function` under the guard with `args` pushed as stdcall arguments; false on a fault.
  bool guardedCall(const char* what, const void* function, const uint32_t* args, uint32_t argc,
                   bool returnsDouble, uint32_t* eax, double* st0);
  void addFault(std::string message);
  void refreshElements(gauge::ElementHeader* root, const char* service);

  Module& module_;
  Table table_;
  std::map<uint32_t, double> variables_;
  uint32_t queryResult_ = kDefaultQueryResult;
  ModuleHandle installHandle_ = nullptr;
  std::vector<HostCall> calls_;
  std::vector<ShownValue> shownValues_;
  std::vector<std::string> faults_;
  std::vector<std::unique_ptr<ImageRecord>> images_;
  gauge::MouseArea* mouseAreas_ = nullptr;
  size_t mouseAreaCount_ = 0;
  int32_t lastStackImbalance_ = 0;
  uint16_t moduleControlWord_ = kModuleControlWord;
  uint16_t lastModuleControlWord_ = kModuleControlWord;
};

}  // namespace host
