// The seven gauge routines, written once. A gauge picks its form by what it hands the template:
// its header and root element always; a mouse-area list if it has one; a module-level variable
// if the host must refresh one after the element services.
//
// Each routine forwards the root element to the matching host service and reads the service
// table afresh before every call. Host values (resource handle, generate value, the result of
// QueryElements) pass through untouched; nothing is checked.
#pragma once

#include "module_binding.h"

namespace gauge {

template <GaugeHeader* Gauge, StaticImageElement* Root, MouseArea* MouseAreas = nullptr,
          ModuleVariable* Variable = nullptr>
struct Routines {
  static uint32_t HOSTCALL Query() { return hostServices().queryElements(&Root->header); }

  static void HOSTCALL Install(ResourceHandle resources) {
    hostServices().installElements(&Root->header, resources);
    if constexpr (MouseAreas != nullptr) {
      // The host has just stored its image record in `image`; the size lies a few bytes in.
      void* backgroundSize = static_cast<char*>(Root->image) + kImageSizeOffset;
      hostServices().installMouseAreas(MouseAreas, Gauge, backgroundSize);
      hostServices().registerMouseAreas(MouseAreas, Gauge);
    }
  }

  static void HOSTCALL Initialize() {
    hostServices().initializeElements(&Root->header);
    if constexpr (Variable != nullptr) hostServices().initializeVariable(Variable);
  }

  // Callbacks run inside UpdateElements, so they see the variable as of the previous Update.
  static void HOSTCALL Update() {
    hostServices().updateElements(&Root->header);
    if constexpr (Variable != nullptr) hostServices().readVariable(Variable);
  }

  static void HOSTCALL Generate(uint32_t generateValue) {
    hostServices().generateElements(&Root->header, generateValue);
  }

  static void HOSTCALL Draw() { hostServices().drawElements(&Root->header); }

  static void HOSTCALL Kill() {
    if constexpr (MouseAreas != nullptr) hostServices().unregisterMouseAreas(MouseAreas, Gauge);
    hostServices().killElements(&Root->header);
  }

  static constexpr GaugeRoutines table{
      .query = Query,
      .install = Install,
      .initialize = Initialize,
      .update = Update,
      .generate = Generate,
      .draw = Draw,
      .kill = Kill,
  };
};

/// Rounds an x87 result to an IEEE double. x87 code may carry excess precision in st(0); a value
/// that a callback returns, stores or compares goes through memory once so it is the exact double.
inline double roundedDouble(double value) {
  volatile double stored = value;
  return stored;
}

}  // namespace gauge
