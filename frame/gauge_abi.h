// The records a gauge module shares with the host, laid out exactly as the host reads them.
//
// Every field is little-endian and 32 bits wide (doubles: 64), packed on 4-byte boundaries with
// no hidden gaps, so a double may sit at an offset that is not a multiple of 8. Reserved fields
// are zero as built and belong to the host. Every record lives in writable static storage
// because the host writes its own fields into it.
//
// The frame uses nothing of the C++ library: only <stddef.h> and <stdint.h>, which every
// freestanding compiler ships itself, so a module builds with no C or C++ runtime at hand.
#pragma once

#include <stddef.h>
#include <stdint.h>

/// The host's calling convention: the callee removes its own 32-bit arguments from the stack.
/// Every function that crosses the boundary with the host uses it.
#define HOSTCALL __stdcall

namespace gauge {

/// The number of entries of a table, counted from its definition.
template <class Entry, size_t Count>
constexpr uint32_t countOf(const Entry (&)[Count]) {
  return Count;
}

#pragma pack(push, 4)

/// A point in pixels: x, then y growing downward.
struct PixelPoint {
  int32_t x;
  int32_t y;
};
static_assert(sizeof(PixelPoint) == 8);

/// A box in pixels of the background bitmap.
struct PixelBox {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};
static_assert(sizeof(PixelBox) == 16);

struct GaugeHeader;
struct ElementHeader;
struct ModuleVariable;
struct MouseArea;

/// Opaque to gauge code: the resource handle that Install hands on, never interpreted.
using ResourceHandle = void*;

// ---------------------------------------------------------------------------------------------
// Host panel services

/// Slots of the host's service table that gauge code calls; the byte offset of a slot is 4 × slot.
enum class ServiceSlot : uint32_t {
  QueryElements = 24,
  InstallElements = 25,
  InitializeElements = 26,
  UpdateElements = 27,
  GenerateElements = 28,
  DrawElements = 29,
  KillElements = 31,
  InstallMouseAreas = 32,
  RegisterMouseAreas = 33,
  UnregisterMouseAreas = 34,
  SendEvent = 36,
  InitializeVariable = 38,
  ReadVariable = 40,
};

/// The name of a service slot, for dumps and traces; nullptr for a slot gauge code never calls.
constexpr const char* serviceName(uint32_t slot) {
  switch (static_cast<ServiceSlot>(slot)) {
    case ServiceSlot::QueryElements: return "QueryElements";
    case ServiceSlot::InstallElements: return "InstallElements";
    case ServiceSlot::InitializeElements: return "InitializeElements";
    case ServiceSlot::UpdateElements: return "UpdateElements";
    case ServiceSlot::GenerateElements: return "GenerateElements";
    case ServiceSlot::DrawElements: return "DrawElements";
    case ServiceSlot::KillElements: return "KillElements";
    case ServiceSlot::InstallMouseAreas: return "InstallMouseAreas";
    case ServiceSlot::RegisterMouseAreas: return "RegisterMouseAreas";
    case ServiceSlot::UnregisterMouseAreas: return "UnregisterMouseAreas";
    case ServiceSlot::SendEvent: return "SendEvent";
    case ServiceSlot::InitializeVariable: return "InitializeVariable";
    case ServiceSlot::ReadVariable: return "ReadVariable";
  }
  return nullptr;
}

/// One function address per slot. Gauge code uses only the named slots; only their result of
/// QueryElements is ever looked at.
struct HostServiceTable {
  void* reserved0[24];
  uint32_t(HOSTCALL* queryElements)(ElementHeader* root);
  uint32_t(HOSTCALL* installElements)(ElementHeader* root, ResourceHandle resources);
  uint32_t(HOSTCALL* initializeElements)(ElementHeader* root);
  uint32_t(HOSTCALL* updateElements)(ElementHeader* root);
  uint32_t(HOSTCALL* generateElements)(ElementHeader* root, uint32_t generateValue);
  uint32_t(HOSTCALL* drawElements)(ElementHeader* root);
  void* reserved30;
  uint32_t(HOSTCALL* killElements)(ElementHeader* root);
  /// backgroundSize: 4 bytes into the host's image record of the root's bitmap.
  uint32_t(HOSTCALL* installMouseAreas)(MouseArea* list, GaugeHeader* gauge, void* backgroundSize);
  uint32_t(HOSTCALL* registerMouseAreas)(MouseArea* list, GaugeHeader* gauge);
  uint32_t(HOSTCALL* unregisterMouseAreas)(MouseArea* list, GaugeHeader* gauge);
  void* reserved35;
  uint32_t(HOSTCALL* sendEvent)(uint32_t event, int32_t value);
  void* reserved37;
  uint32_t(HOSTCALL* initializeVariable)(ModuleVariable* variable);
  void* reserved39;
  uint32_t(HOSTCALL* readVariable)(ModuleVariable* variable);
};
#define GAUGE_PIN_SLOT(field, slot) \
  static_assert(offsetof(HostServiceTable, field) == 4 * static_cast<uint32_t>(ServiceSlot::slot))
GAUGE_PIN_SLOT(queryElements, QueryElements);
GAUGE_PIN_SLOT(installElements, InstallElements);
GAUGE_PIN_SLOT(initializeElements, InitializeElements);
GAUGE_PIN_SLOT(updateElements, UpdateElements);
GAUGE_PIN_SLOT(generateElements, GenerateElements);
GAUGE_PIN_SLOT(drawElements, DrawElements);
GAUGE_PIN_SLOT(killElements, KillElements);
GAUGE_PIN_SLOT(installMouseAreas, InstallMouseAreas);
GAUGE_PIN_SLOT(registerMouseAreas, RegisterMouseAreas);
GAUGE_PIN_SLOT(unregisterMouseAreas, UnregisterMouseAreas);
GAUGE_PIN_SLOT(sendEvent, SendEvent);
GAUGE_PIN_SLOT(initializeVariable, InitializeVariable);
GAUGE_PIN_SLOT(readVariable, ReadVariable);
#undef GAUGE_PIN_SLOT
static_assert(sizeof(HostServiceTable) == 41 * 4);

// ---------------------------------------------------------------------------------------------
// Module binding

using ModuleRoutine = void(HOSTCALL*)();

/// Read by the host: the module's identifier, its two module routines and its gauge list.
struct Linkage {
  uint32_t moduleId;  // 19
  ModuleRoutine moduleInit;
  ModuleRoutine moduleDeinit;
  uint32_t reserved0;
  uint32_t reserved1;
  uint32_t reserved2;
  GaugeHeader* gauges[2];  // stored in place, ended by the first NULL; one gauge per module
};
static_assert(sizeof(Linkage) == 32);
static_assert(offsetof(Linkage, gauges) == 24);

/// Written by the host: the address of its service table. Gauge code reads `serviceTable` afresh
/// before every host call and never keeps a copy.
struct ImportTable {
  uint32_t serviceId;  // 15: the service table the module asks for
  HostServiceTable* serviceTable;
  uint32_t terminatorId;  // 0
  void* terminatorPointer;  // NULL
};
static_assert(sizeof(ImportTable) == 16);
static_assert(offsetof(ImportTable, serviceTable) == 4);

constexpr uint32_t kModuleId = 19;
constexpr uint32_t kServiceTableId = 15;

// ---------------------------------------------------------------------------------------------
// Gauge header

/// The seven routines through which the host drives a gauge, in the header's order.
struct GaugeRoutines {
  uint32_t(HOSTCALL* query)();
  void(HOSTCALL* install)(ResourceHandle resources);
  void(HOSTCALL* initialize)();
  void(HOSTCALL* update)();
  void(HOSTCALL* generate)(uint32_t generateValue);
  void(HOSTCALL* draw)();
  void(HOSTCALL* kill)();
};
static_assert(sizeof(GaugeRoutines) == 28);

/// Read by the host, never written by the system.
struct GaugeHeader {
  uint32_t headerVersion;  // 610
  const char* name;  // the host's lookup key, matched byte for byte
  ElementHeader* const* rootElements;  // entry 0 is the root element; nothing reads past it
  GaugeRoutines routines;
  uint32_t reserved0;
  uint32_t defaultSize;  // the host's to interpret
  uint32_t reserved1[10];
};
static_assert(sizeof(GaugeHeader) == 88);
static_assert(offsetof(GaugeHeader, rootElements) == 8);
static_assert(offsetof(GaugeHeader, routines) == 12);
static_assert(offsetof(GaugeHeader, defaultSize) == 44);

constexpr uint32_t kHeaderVersion = 610;

// ---------------------------------------------------------------------------------------------
// Element records

enum class ElementKind : uint32_t {
  StaticImage = 0,
  Needle = 1,
  Slider = 3,
};

/// A simulation variable the host fills by token. Gauge code reads only `currentValue`.
struct ModuleVariable {
  uint32_t token;
  uint32_t reserved0;
  uint32_t reserved1;
  double currentValue;  // written by the host; only the RPM callback writes it back
  double reserved2;
};
static_assert(sizeof(ModuleVariable) == 28);
static_assert(offsetof(ModuleVariable, currentValue) == 12);

/// Turns the element's variable into the value to display. The host hands it the element's own
/// variable; it never calls the host and never fails.
using ValueCallback = double(HOSTCALL*)(ModuleVariable* variable);

/// One entry of a failure list; a list ends with an all-zero entry.
struct FailureEntry {
  uint32_t failureKey;
  uint32_t failureAction;
};
static_assert(sizeof(FailureEntry) == 8);

/// The one failure the dial gauges list, and the action they ask of the host for it: the host's
/// numbers, which it may act on as it likes.
constexpr uint32_t kDialFailureKey = 1;
constexpr uint32_t kDialFailureAction = 2;

/// One point of a needle's scale: where the needle points for `value`.
struct NonlinearityRow {
  PixelPoint point;  // on the background, at the outer end of a printed mark
  double value;
  double reserved0;
};
static_assert(sizeof(NonlinearityRow) == 24);
static_assert(offsetof(NonlinearityRow, value) == 8);

/// Opens every element record.
struct ElementHeader {
  ElementKind kind;
  uint32_t resourceId;  // bitmap resource drawn for the element
  PixelPoint position;  // where on the background `imageAnchor` is placed
  PixelPoint reserved0;
  PixelPoint imageAnchor;  // pixel of the element's own bitmap placed at `position`
  GaugeHeader* gauge;  // the owning gauge's header
  void* reserved1;
  ElementHeader* const* children;  // NULL-terminated list, or NULL when there are none
  FailureEntry* failures;  // ended by an all-zero entry, or NULL
  uint32_t imageFlags;
  uint32_t reserved2;
  uint32_t reserved3;
};
static_assert(sizeof(ElementHeader) == 60);
static_assert(offsetof(ElementHeader, resourceId) == 4);
static_assert(offsetof(ElementHeader, position) == 8);
static_assert(offsetof(ElementHeader, imageAnchor) == 24);
static_assert(offsetof(ElementHeader, gauge) == 32);
static_assert(offsetof(ElementHeader, children) == 40);
static_assert(offsetof(ElementHeader, failures) == 44);
static_assert(offsetof(ElementHeader, imageFlags) == 48);

/// Bits of `ElementHeader::imageFlags`, the host's codes; no other bit is set. Every element
/// carries kImageDrawn, every needle and slider kImageMoving too, and every element of a dial
/// gauge (the tachometer, the oil gauge) kImageDialGauge.
constexpr uint32_t kImageDrawn = 1u << 0;  // the element's bitmap is drawn
constexpr uint32_t kImageMoving = 1u << 1;  // the element moves: the host redraws it every frame
constexpr uint32_t kImageDialGauge = 1u << 14;  // kept as built; the host gives it no meaning

/// The name of one image flag bit, for dumps; nullptr for a bit no record sets.
constexpr const char* imageFlagName(uint32_t bit) {
  switch (bit) {
    case kImageDrawn: return "Drawn";
    case kImageMoving: return "Moving";
    case kImageDialGauge: return "DialGauge";
  }
  return nullptr;
}

/// The background bitmap; the root of every gauge's tree.
struct StaticImageElement {
  ElementHeader header;  // kind StaticImage
  void* image;  // NULL as built; the host stores its image record here during InstallElements
  uint32_t reserved0[4];
};
static_assert(sizeof(StaticImageElement) == 80);
static_assert(offsetof(StaticImageElement, image) == 60);

/// The host's image record holds the bitmap's size this many bytes in.
constexpr uint32_t kImageSizeOffset = 4;

/// A needle turning about `position`, steered by its nonlinearity table.
struct NeedleElement {
  ElementHeader header;  // kind Needle
  ModuleVariable variable;
  ValueCallback valueCallback;
  uint32_t reserved0[3];
  PixelPoint needlePoint;  // a second point of the needle bitmap
  NonlinearityRow* nonlinearityTable;
  uint32_t rowCount;
  int32_t needleSetting;
  uint8_t reserved1[100];
};
static_assert(sizeof(NeedleElement) == 224);
static_assert(offsetof(NeedleElement, variable) == 60);
static_assert(offsetof(NeedleElement, variable) + offsetof(ModuleVariable, currentValue) == 72);
static_assert(offsetof(NeedleElement, valueCallback) == 88);
static_assert(offsetof(NeedleElement, needlePoint) == 104);
static_assert(offsetof(NeedleElement, nonlinearityTable) == 112);
static_assert(offsetof(NeedleElement, rowCount) == 116);
static_assert(offsetof(NeedleElement, needleSetting) == 120);

/// An image moved by two axes: drawn at `position` + (x value × xScale, y value × yScale).
struct SliderElement {
  ElementHeader header;  // kind Slider
  ModuleVariable xVariable;
  ValueCallback xCallback;
  double xScale;  // pixels per unit; negative moves left
  uint32_t reserved0;
  ModuleVariable yVariable;
  ValueCallback yCallback;
  double yScale;  // pixels per unit; negative moves up
  uint32_t reserved1;
  uint32_t reserved2[5];
};
static_assert(sizeof(SliderElement) == 168);
static_assert(offsetof(SliderElement, xVariable) == 60);
static_assert(offsetof(SliderElement, xCallback) == 88);
static_assert(offsetof(SliderElement, xScale) == 92);
static_assert(offsetof(SliderElement, yVariable) == 104);
static_assert(offsetof(SliderElement, yVariable) + offsetof(ModuleVariable, currentValue) == 116);
static_assert(offsetof(SliderElement, yCallback) == 132);
static_assert(offsetof(SliderElement, yScale) == 136);

// ---------------------------------------------------------------------------------------------
// Mouse areas

enum class MouseAreaKind : uint32_t {
  ListEnd = 0,
  Parent = 1,
  Child = 2,
  ParentEnd = 3,
};

/// Called by the host for mouse input in a child's box. `point` is relative to the box's top-left
/// corner and valid only during the call; `flags` are the host's bits for the event.
using MouseFunction = int32_t(HOSTCALL*)(PixelPoint* point, uint32_t flags);

/// Codes of `MouseArea::cursor`, the host's: which cursor it shows over the area.
constexpr int32_t kCursorNone = -1;  // none of the record's own: every record but a Child's
constexpr int32_t kCursorUpDown = 5;  // up-down arrows, over a knob that is pushed and pulled

/// The name of a cursor code, for dumps; nullptr for a code no record holds.
constexpr const char* cursorName(int32_t code) {
  switch (code) {
    case kCursorNone: return "None";
    case kCursorUpDown: return "UpDown";
  }
  return nullptr;
}

/// Bits of `MouseArea::mouseFlags`, the host's: which mouse input a Child's function is called
/// for. The host hands the Child's flags on to the function as its flag word.
constexpr uint32_t kMouseDrag = 1u << 23;  // a press, and every move while the button is held

/// The name of one mouse flag bit, for dumps; nullptr for a bit no record sets.
constexpr const char* mouseFlagName(uint32_t bit) {
  switch (bit) {
    case kMouseDrag: return "Drag";
  }
  return nullptr;
}

/// One record of a mouse-area list: Parent, its Children, ParentEnd, then ListEnd.
struct MouseArea {
  MouseAreaKind kind;
  PixelBox box;  // all zero except in a Child
  int32_t cursor;  // the host's cursor code; kCursorNone outside children
  uint32_t helpId;  // the host's help-text number, in the Parent
  uint32_t mouseFlags;  // the host's mouse bits, in a Child; 0 elsewhere
  uint32_t eventId;  // 0; never read by gauge code
  MouseFunction function;  // a Child's function, else NULL
  uint32_t reserved0;
};
static_assert(sizeof(MouseArea) == 44);
static_assert(offsetof(MouseArea, box) == 4);
static_assert(offsetof(MouseArea, cursor) == 20);
static_assert(offsetof(MouseArea, helpId) == 24);
static_assert(offsetof(MouseArea, mouseFlags) == 28);
static_assert(offsetof(MouseArea, function) == 36);

#pragma pack(pop)

}  // namespace gauge
