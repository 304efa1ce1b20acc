// The built gauge modules as these tests load them, and the instance values of the two knobs,
// shared by every test that runs against both knob modules.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "loaded_gauge.h"

namespace gauges_test {

using test_modules::FileCaseName;
using test_modules::LoadedGauge;
using test_modules::ModuleTest;
using test_modules::modulePath;

/// The x87 control words at which the callback tables run: the Windows default (53-bit
/// precision) and extended precision (64-bit). A callback's results are the same bits at both
/// only if every value it returns, stores or compares is rounded to a double; where a table
/// expects otherwise, it says why.
inline constexpr uint16_t kDoublePrecision = 0x027F;
inline constexpr uint16_t kExtendedPrecision = 0x037F;
inline constexpr uint16_t kControlWords[] = {kDoublePrecision, kExtendedPrecision};

/// What differs between the throttle knob and the mixture knob.
struct KnobCase {
  const char* fileName;
  const char* gaugeName;
  uint32_t leverToken;
  uint32_t leverEvent;
  uint32_t helpId;
  int32_t positionX, positionY;
  uint64_t xScaleBits;  // the double nearest to the decimal scale
  uint64_t yScaleBits;
  int32_t areaX, areaY, areaWidth, areaHeight;
};

inline const KnobCase kKnobCases[] = {
    {.fileName = "k.throttle.gau", .gaugeName = "k.throttle", .leverToken = 128,
     .leverEvent = 65697, .helpId = 40985, .positionX = 6, .positionY = 39,
     .xScaleBits = 0xBF34F8B588E368F1,  // -0.00032
     .yScaleBits = 0xBF589374BC6A7EFA,  // -0.0015
     .areaX = 0, .areaY = 15, .areaWidth = 59, .areaHeight = 90},
    {.fileName = "k.mixture.gau", .gaugeName = "k.mixture", .leverToken = 130,
     .leverEvent = 65773, .helpId = 40997, .positionX = 7, .positionY = 31,
     .xScaleBits = 0xBF36F0068DB8BAC7,  // -0.00035
     .yScaleBits = 0xBF53A92A30553261,  // -0.0012
     .areaX = 0, .areaY = 16, .areaWidth = 60, .areaHeight = 80},
};

/// Shown by GoogleTest in place of the case's bytes.
inline void PrintTo(const KnobCase& knob, std::ostream* os) { *os << knob.fileName; }

}  // namespace gauges_test
