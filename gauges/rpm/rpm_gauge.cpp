// The engine tachometer "VELK_TORVANE_RPM": one needle over a 0 to 3500 RPM dial. Token 135 is
// scaled by token 154, which the gauge has the host keep in a module-level variable, refreshed
// after each element update. A help-only mouse area covers the gauge.
#include "common_records.h"
#include "routines.h"

namespace gauge {
namespace {

/// Token 154, written only by the host (InitializeVariable, then ReadVariable after every
/// UpdateElements), so RpmValue sees the value fetched by the previous Update.
constinit ModuleVariable RpmScaleVariable{.token = 154};

/// 65536 over the scale, rewritten by every RpmValue call and read in the same call.
constinit double rpmDivisor = 0.0;

/// Token 135 times the scale over 65536, at most 3500, written back into the needle's variable.
/// The cap is a strict test: 3500 and NaN pass unchanged; there is no lower limit.
double HOSTCALL RpmValue(ModuleVariable* variable) {
  // Each quotient is stored and read back through memory, so both are rounded to doubles and
  // the cap tests and returns exactly what the variable holds.
  volatile double& divisor = rpmDivisor;
  volatile double& value = variable->currentValue;
  divisor = 65536.0 / RpmScaleVariable.currentValue;
  value = value / divisor;
  if (value > 3500.0) value = 3500.0;
  return value;
}

/// Pivot (148,153); values descend from 3500 at the lower left while the points run clockwise.
/// 3000 sits short of its printed mark, 500 a little past it, and 0 on the 100 mark.
constinit NonlinearityRow rpmTable[] = {
    {.point = {58, 226}, .value = 3500.0, .reserved0 = 0.0},
    {.point = {30, 156}, .value = 3000.0, .reserved0 = 0.0},
    {.point = {50, 86}, .value = 2500.0, .reserved0 = 0.0},
    {.point = {114, 39}, .value = 2000.0, .reserved0 = 0.0},
    {.point = {192, 41}, .value = 1500.0, .reserved0 = 0.0},
    {.point = {252, 92}, .value = 1000.0, .reserved0 = 0.0},
    {.point = {267, 165}, .value = 500.0, .reserved0 = 0.0},
    {.point = {247, 217}, .value = 0.0, .reserved0 = 0.0},
};

/// The needle, bitmap 4096 (130 by 21), pivot on its tail, (15,15) on the hub's lower left edge.
constinit NeedleElement rpmNeedle{
    .header = {.kind = ElementKind::Needle,
               .resourceId = 4096,
               .position = {148, 153},
               .imageAnchor = {10, 10},
               .gauge = &moduleGauge,
               .children = nullptr,
               .failures = standardFailures,
               .imageFlags = kImageDrawn | kImageMoving | kImageDialGauge},
    .variable = {.token = 135},
    .valueCallback = RpmValue,
    .needlePoint = {15, 15},
    .nonlinearityTable = rpmTable,
    .rowCount = countOf(rpmTable),
    .needleSetting = 6,
};

constinit ElementHeader* dialChildren[] = {&rpmNeedle.header, nullptr};

/// The dial face, bitmap 255 (302 by 302); `image` is the host's from InstallElements on.
constinit StaticImageElement dialFace{
    .header = {.kind = ElementKind::StaticImage,
               .resourceId = 255,
               .position = {0, 0},
               .imageAnchor = {0, 0},
               .gauge = &moduleGauge,
               .children = dialChildren,
               .failures = standardFailures,
               .imageFlags = kImageDrawn | kImageDialGauge},
    .image = nullptr,
};

constinit ElementHeader* rootElements[] = {&dialFace.header};

/// The gauge area shows help text 40992; it has no children and no mouse function.
constinit MouseArea rpmMouseAreas[] = {
    gaugeArea(40992),
    gaugeAreaEnd,
    mouseAreaListEnd,
};

using RpmRoutines = Routines<&moduleGauge, &dialFace, rpmMouseAreas, &RpmScaleVariable>;

}  // namespace

constinit GaugeHeader moduleGauge{
    .headerVersion = kHeaderVersion,
    .name = "VELK_TORVANE_RPM",
    .rootElements = rootElements,
    .routines = RpmRoutines::table,
    .reserved0 = 0,
    .defaultSize = 100,
};

}  // namespace gauge
