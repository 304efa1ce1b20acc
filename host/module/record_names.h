// The names by which the host writes the module's codes in errors, traces and dumps, each list
// once beside the codes it names: the gauge routines, element kinds and mouse-area kinds.
#pragma once

#include <cstdint>
#include <iterator>

#include "gauge_abi.h"

namespace host {

/// The seven routines of a gauge header, in the header's order.
enum class Routine : uint32_t { Query, Install, Initialize, Update, Generate, Draw, Kill };

struct RoutineName {
  Routine routine;
  const char* name;  // as traces and faults write it: "Install"
  const char* field;  // the GaugeRoutines field: "install"
};

constexpr RoutineName kRoutineNames[] = {
    {.routine = Routine::Query, .name = "Query", .field = "query"},
    {.routine = Routine::Install, .name = "Install", .field = "install"},
    {.routine = Routine::Initialize, .name = "Initialize", .field = "initialize"},
    {.routine = Routine::Update, .name = "Update", .field = "update"},
    {.routine = Routine::Generate, .name = "Generate", .field = "generate"},
    {.routine = Routine::Draw, .name = "Draw", .field = "draw"},
    {.routine = Routine::Kill, .name = "Kill", .field = "kill"},
};
static_assert(std::size(kRoutineNames) == sizeof(gauge::GaugeRoutines) / sizeof(void*));

inline const char* routineName(Routine routine) {
  return kRoutineNames[static_cast<uint32_t>(routine)].name;
}

/// The routine's entry in the header's table, as an address.
inline const void* routineAddress(const gauge::GaugeRoutines& routines, Routine routine) {
  return reinterpret_cast<const void* const*>(&routines)[static_cast<uint32_t>(routine)];
}

struct ElementKindName {
  gauge::ElementKind kind;
  const char* name;  // as dumps write the kind: "Needle"
  const char* record;  // the record that holds such an element: "NeedleElement"
};

constexpr ElementKindName kElementKindNames[] = {
    {.kind = gauge::ElementKind::StaticImage, .name = "StaticImage", .record = "StaticImageElement"},
    {.kind = gauge::ElementKind::Needle, .name = "Needle", .record = "NeedleElement"},
    {.kind = gauge::ElementKind::Slider, .name = "Slider", .record = "SliderElement"},
};

/// "StaticImage", "Needle", "Slider"; nullptr for a kind the host does not know.
inline const char* elementKindName(gauge::ElementKind kind) {
  for (const ElementKindName& known : kElementKindNames)
    if (known.kind == kind) return known.name;
  return nullptr;
}

/// The record that holds an element of `kind`: "StaticImageElement", ...; nullptr when unknown.
inline const char* elementRecordName(gauge::ElementKind kind) {
  for (const ElementKindName& known : kElementKindNames)
    if (known.kind == kind) return known.record;
  return nullptr;
}

/// "ListEnd", "Parent", "Child", "ParentEnd"; nullptr for a kind the host does not know.
inline const char* mouseAreaKindName(gauge::MouseAreaKind kind) {
  switch (kind) {
    case gauge::MouseAreaKind::ListEnd: return "ListEnd";
    case gauge::MouseAreaKind::Parent: return "Parent";
    case gauge::MouseAreaKind::Child: return "Child";
    case gauge::MouseAreaKind::ParentEnd: return "ParentEnd";
  }
  return nullptr;
}

}  // namespace host
