// The oil and fuel gauge "quon.oil": one dial face with three needles, oil temperature on the
// upper scale, oil pressure and fuel pressure on the two sub-dials below it. No mouse areas and
// no module-level variable; the host reads tokens 147 and 148 into the needles' variables.
#include "common_records.h"
#include "routines.h"

namespace gauge {
namespace {

/// The reading divided by `divisor`, at most `limit`; a negative quotient or a NaN gives 0.0.
/// Works on a copy: the host's variable is left as it was read.
inline double clampedQuotient(const ModuleVariable* variable, double divisor, double limit) {
  const double quotient = roundedDouble(variable->currentValue / divisor);
  if (quotient > limit) return limit;
  if (!(quotient >= 0.0)) return 0.0;
  return quotient;
}

/// Token 147 in degrees Celsius on the 0 to 100 scale.
double HOSTCALL OilTemperatureValue(ModuleVariable* variable) {
  return clampedQuotient(variable, 117.0, 100.0);
}

/// Token 148 in psi on the 0 to 100 oil-pressure scale.
double HOSTCALL OilPressureValue(ModuleVariable* variable) {
  return clampedQuotient(variable, 250.0, 100.0);
}

/// The same token 148 in psi on the 0 to 10 fuel-pressure scale.
double HOSTCALL FuelPressureValue(ModuleVariable* variable) {
  return clampedQuotient(variable, 3000.0, 10.0);
}

// Each table runs clockwise around its needle's pivot; a row's point is the outer end of the
// printed mark the needle is to point at for the row's value.

/// Pivot (151,151); the points sit on the printed marks 0, 20, 35, 45, 50, 60, 65, 80, 90, 100.
constinit NonlinearityRow oilTemperatureTable[] = {
    {.point = {29, 151}, .value = 0.0, .reserved0 = 0.0},
    {.point = {53, 75}, .value = 10.0, .reserved0 = 0.0},
    {.point = {97, 43}, .value = 30.0, .reserved0 = 0.0},
    {.point = {131, 33}, .value = 40.0, .reserved0 = 0.0},
    {.point = {148, 26}, .value = 50.0, .reserved0 = 0.0},
    {.point = {185, 31}, .value = 60.0, .reserved0 = 0.0},
    {.point = {202, 36}, .value = 70.0, .reserved0 = 0.0},
    {.point = {248, 75}, .value = 90.0, .reserved0 = 0.0},
    {.point = {265, 108}, .value = 95.0, .reserved0 = 0.0},
    {.point = {272, 151}, .value = 100.0, .reserved0 = 0.0},
};

/// Pivot (128,205): from straight down clockwise over the left side to straight up.
constinit NonlinearityRow oilPressureTable[] = {
    {.point = {128, 268}, .value = 0.0, .reserved0 = 0.0},
    {.point = {82, 249}, .value = 25.0, .reserved0 = 0.0},
    {.point = {65, 204}, .value = 50.0, .reserved0 = 0.0},
    {.point = {82, 156}, .value = 75.0, .reserved0 = 0.0},
    {.point = {128, 139}, .value = 100.0, .reserved0 = 0.0},
};

/// Pivot (173,205): from straight up clockwise over the right side to straight down, so the
/// values descend.
constinit NonlinearityRow fuelPressureTable[] = {
    {.point = {173, 140}, .value = 10.0, .reserved0 = 0.0},
    {.point = {236, 203}, .value = 5.0, .reserved0 = 0.0},
    {.point = {225, 237}, .value = 3.0, .reserved0 = 0.0},
    {.point = {173, 264}, .value = 0.0, .reserved0 = 0.0},
};

/// The long needle, bitmap 8192 (110 by 11, tip at (109,5)).
constinit NeedleElement oilTemperatureNeedle{
    .header = {.kind = ElementKind::Needle,
               .resourceId = 8192,
               .position = {151, 151},
               .imageAnchor = {1, 5},
               .gauge = &moduleGauge,
               .children = nullptr,
               .failures = standardFailures,
               .imageFlags = kImageDrawn | kImageMoving | kImageDialGauge},
    .variable = {.token = 147},
    .valueCallback = OilTemperatureValue,
    .needlePoint = {109, 5},
    .nonlinearityTable = oilTemperatureTable,
    .rowCount = countOf(oilTemperatureTable),
    .needleSetting = 6,
};

/// The left short needle, bitmap 8195 (62 by 7, tip at (61,3)), shared with the fuel needle.
constinit NeedleElement oilPressureNeedle{
    .header = {.kind = ElementKind::Needle,
               .resourceId = 8195,
               .position = {128, 205},
               .imageAnchor = {4, 3},
               .gauge = &moduleGauge,
               .children = nullptr,
               .failures = standardFailures,
               .imageFlags = kImageDrawn | kImageMoving | kImageDialGauge},
    .variable = {.token = 148},
    .valueCallback = OilPressureValue,
    .needlePoint = {61, 3},
    .nonlinearityTable = oilPressureTable,
    .rowCount = countOf(oilPressureTable),
    .needleSetting = 6,
};

/// The right short needle: the oil-pressure needle's bitmap and token on its own sub-dial.
constinit NeedleElement fuelPressureNeedle{
    .header = {.kind = ElementKind::Needle,
               .resourceId = 8195,
               .position = {173, 205},
               .imageAnchor = {4, 3},
               .gauge = &moduleGauge,
               .children = nullptr,
               .failures = standardFailures,
               .imageFlags = kImageDrawn | kImageMoving | kImageDialGauge},
    .variable = {.token = 148},
    .valueCallback = FuelPressureValue,
    .needlePoint = {61, 3},
    .nonlinearityTable = fuelPressureTable,
    .rowCount = countOf(fuelPressureTable),
    .needleSetting = 6,
};

constinit ElementHeader* dialChildren[] = {
    &oilTemperatureNeedle.header,
    &oilPressureNeedle.header,
    &fuelPressureNeedle.header,
    nullptr,
};

/// The dial face, bitmap 4096 (302 by 302); `image` is the host's from InstallElements on.
constinit StaticImageElement dialFace{
    .header = {.kind = ElementKind::StaticImage,
               .resourceId = 4096,
               .position = {0, 0},
               .imageAnchor = {0, 0},
               .gauge = &moduleGauge,
               .children = dialChildren,
               .failures = standardFailures,
               .imageFlags = kImageDrawn | kImageDialGauge},
    .image = nullptr,
};

/// The root element alone: the host reads nothing past it, so no terminator follows.
constinit ElementHeader* rootElements[] = {&dialFace.header};

using OilRoutines = Routines<&moduleGauge, &dialFace>;

}  // namespace

constinit GaugeHeader moduleGauge{
    .headerVersion = kHeaderVersion,
    .name = "quon.oil",
    .rootElements = rootElements,
    .routines = OilRoutines::table,
    .reserved0 = 0,
    .defaultSize = 300,
};

}  // namespace gauge
