// The stand-in host: loads a gauge module, checks every record it will read, offers the panel
// services through its own service table, and drives the gauge's routines, value callbacks and
// mouse functions the way the host does, recording every call the module makes.
//
// Module code always runs inside a guard: the x87 control word is the Windows default 0x027F
// (or the one a test sets) during the call and the caller's afterwards, the callee must remove
// exactly its own argument bytes (stdcall) and keep EBX, ESI, EDI and EBP, and a call into a slot
// this host does not offer (or a crash in module code) ends the module call and becomes a fault
// instead of a crash.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gauge_abi.h"

namespace host {

/// The Windows default x87 control word: 53-bit precision, round to nearest, all exceptions masked.
constexpr uint16_t kModuleControlWord = 0x027F;

/// What QueryElements answers unless a test sets another value.
constexpr uint32_t kDefaultQueryResult = 0x51A7E0F1;

/// The lever events and the tokens they move; values are clamped to kLeverMin..kLeverMax.
constexpr uint32_t kThrottleEvent = 65697;
constexpr uint32_t kThrottleToken = 128;
constexpr uint32_t kMixtureEvent = 65773;
constexpr uint32_t kMixtureToken = 130;
constexpr double kLeverMin = 0.0;
constexpr double kLeverMax = 16384.0;

/// Slots in the host's table; every slot the host does not offer holds a stub that faults.
constexpr uint32_t kServiceSlotCount = 64;

/// One call that module code made into the host: the slot and its 32-bit arguments in order.
struct HostCall {
  uint32_t slot;
  std::vector<uint32_t> args;
  /// e.g. "InstallElements(0x10002040, 0x10000000)"; SendEvent shows its numbers in decimal.
  std::string text() const;
};

/// A resource of the module, as its resource directory lists it. A name is either a number or
/// a string (then `id` is 0 and `name` holds it).
struct ResourceName {
  uint32_t id = 0;
  std::string name;
  std::string text() const;  // "4096" or "\"NAME\""
};

struct ResourceEntry {
  ResourceName type;
  ResourceName id;
  uint16_t language = 0;
  uint32_t size = 0;
};

/// The fixed part of a bitmap resource (a BITMAPINFOHEADER and what follows it).
struct BitmapInfo {
  int32_t width = 0;
  int32_t height = 0;  // as stored: negative for a top-down bitmap
  uint16_t bitsPerPixel = 0;
  uint32_t compression = 0;
  uint32_t paletteEntries = 0;
};

/// U.S. English, the language of every resource of a gauge module.
constexpr uint16_t kResourceLanguage = 1033;

class HandMappedImage;

/// A loaded and validated gauge module. Every record reachable from Linkage has been checked
/// against the image before `load` returns; the mouse-area list is checked when the gauge
/// hands it over in Install.
class Module {
 public:
  /// LoadLibraryA and validation; on failure nullptr and a one-line error naming the file, the
  /// record and the field, e.g. "bad.gau: NeedleElement[1].rowCount: 0 rows".
  static std::unique_ptr<Module> load(const std::string& path, std::string& error);
  /// The same checks on an image the host maps itself (module_mapping.h): no loader and no
  /// module code runs, and handle() is nullptr. This is the module that inspect reads; it is
  /// read-only, so no Host may drive it.
  static std::unique_ptr<Module> map(const std::string& path, std::string& error);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  HMODULE handle() const { return handle_; }
  uintptr_t base() const { return base_; }
  /// The base the file asks for; dumps show module addresses as if the image lay there.
  uintptr_t preferredBase() const { return preferredBase_; }
  uint32_t imageSize() const { return imageSize_; }
  const std::string& path() const { return path_; }
  /// The file name without its folder: the name that errors and dumps carry.
  const std::string& fileName() const { return fileName_; }

  gauge::Linkage& linkage() { return *linkage_; }
  gauge::ImportTable& importTable() { return *importTable_; }
  gauge::GaugeHeader& gauge() { return *gauge_; }
  gauge::StaticImageElement& root() { return *root_; }

  /// Every element of the tree: the root first, then each element's children in list order
  /// (depth first). An element's index here is the number in its record name, "NeedleElement[1]".
  const std::vector<gauge::ElementHeader*>& elements() const { return elements_; }
  /// "StaticImageElement[0]", "NeedleElement[1]", ...; "element 0x..." for one not in the tree.
  std::string elementName(const gauge::ElementHeader* element) const;
  int elementIndex(const gauge::ElementHeader* element) const;  // -1 when not in the tree

  /// The list that the gauge handed to InstallMouseAreas (already checked), else nullptr.
  gauge::MouseArea* mouseAreas() const { return mouseAreas_; }
  size_t mouseAreaCount() const { return mouseAreaCount_; }

  /// Every resource of the module, in directory order.
  const std::vector<ResourceEntry>& resources() const { return resources_; }
  /// The bytes of bitmap resource `id` (language 1033), found by walking the module's resource
  /// directory when `resources` is the module's own handle (the default); empty when there is none.
  std::vector<uint8_t> bitmap(uint32_t id, HMODULE resources = nullptr) const;
  /// The header of such bitmap bytes; false when they are not a well-formed bitmap.
  static bool bitmapInfo(const std::vector<uint8_t>& bytes, BitmapInfo& info);

  /// Bounds of the loaded image. `readable` holds when [address, address + size) lies inside the
  /// image and in committed, readable memory; `executable` when it lies in an executable section.
  bool readable(uintptr_t address, size_t size) const;
  bool writable(uintptr_t address, size_t size) const;
  bool executable(uintptr_t address) const;

  /// Checks a mouse-area list that the gauge hands over and remembers it; "" when sound, else
  /// the reason ("MouseArea[2].cursor: ...").
  std::string acceptMouseAreas(uintptr_t list);

 private:
  Module() = default;
  friend class ModuleLoader;

  HMODULE handle_ = nullptr;
  std::unique_ptr<HandMappedImage> mapped_;
  uintptr_t base_ = 0;
  uintptr_t preferredBase_ = 0;
  uint32_t imageSize_ = 0;
  std::string path_;
  std::string fileName_;
  gauge::Linkage* linkage_ = nullptr;
  gauge::ImportTable* importTable_ = nullptr;
  gauge::GaugeHeader* gauge_ = nullptr;
  gauge::StaticImageElement* root_ = nullptr;
  std::vector<gauge::ElementHeader*> elements_;
  gauge::MouseArea* mouseAreas_ = nullptr;
  size_t mouseAreaCount_ = 0;
  std::vector<ResourceEntry> resources_;
  struct Section {
    uint32_t start, end;  // RVAs
    uint32_t characteristics;
    std::string name;
  };
  std::vector<Section> sections_;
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

/// Drives one module. Writes its own service table into the module's ImportTable on
/// construction and takes it out again on destruction. Not copyable or movable: the table's
/// address is handed to the module. A service call is served (and recorded) by the host whose
/// table the module called through, so a test may swap tables of two hosts between calls.
class Host {
 public:
  explicit Host(Module& module);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  Module& module() { return module_; }
  const Module& module() const { return module_; }

  /// Simulation variables by token; 0.0 for a token never set.
  void setVariable(uint32_t token, double value);
  double variable(uint32_t token) const;
  const std::map<uint32_t, double>& variables() const { return variables_; }

  /// What QueryElements answers (kDefaultQueryResult unless set).
  void setQueryResult(uint32_t value) { queryResult_ = value; }
  uint32_t queryResult() const { return queryResult_; }

  // The gauge's seven routines, each called under the guard. `install` hands on the module
  // handle as the resource handle.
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
  HMODULE installHandle_ = nullptr;
  std::vector<HostCall> calls_;
  std::vector<ShownValue> shownValues_;
  std::vector<std::string> faults_;
  std::vector<std::unique_ptr<ImageRecord>> images_;
  int32_t lastStackImbalance_ = 0;
  uint16_t moduleControlWord_ = kModuleControlWord;
  uint16_t lastModuleControlWord_ = kModuleControlWord;
};

/// The name of a service slot for calls and faults: the service's name, or "slot N".
std::string slotName(uint32_t slot);

/// A double written so that it reads back bit for bit ("0", "3500", "0.1", "inf", "nan").
std::string formatDouble(double value);

/// Address as the dumps write it: "0x10002040", or "NULL".
std::string formatAddress(uintptr_t address);

}  // namespace host
