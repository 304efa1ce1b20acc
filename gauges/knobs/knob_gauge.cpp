// The push-pull knob: a knob image sliding along its shaft as the lever value grows (pulled out
// at 0, pushed in at 16384), and a knob area in which the pointer's height sets the lever. The
// build names the instance (KNOB_INSTANCE, one of knob_instances.h); nothing else differs.
#include "common_records.h"
#include "knob_instances.h"
#include "routines.h"

#ifndef KNOB_INSTANCE
#error "KNOB_INSTANCE must name the knob instance this module is built for"
#endif

namespace gauge {
namespace {

constexpr const KnobInstance& knob = KNOB_INSTANCE;

/// The lever value as the host read it, for the horizontal axis.
double HOSTCALL KnobValueX(ModuleVariable* variable) { return variable->currentValue; }

/// The lever value as the host read it, for the vertical axis.
double HOSTCALL KnobValueY(ModuleVariable* variable) { return variable->currentValue; }

/// Sends the lever event with 16384 - 225 × y for the pointer's height y in the knob area, in
/// 32-bit two's-complement arithmetic and without clamping; x and the flags are not used.
int32_t HOSTCALL KnobMouse(PixelPoint* point, uint32_t /*flags*/) {
  const uint32_t value = 16384u - 225u * static_cast<uint32_t>(point->y);
  hostServices().sendEvent(knob.leverEvent, static_cast<int32_t>(value));
  return 0;
}

/// The knob, bitmap 8192, drawn at position + (value × xScale, value × yScale).
constinit SliderElement knobSlider{
    .header = {.kind = ElementKind::Slider,
               .resourceId = 8192,
               .position = knob.position,
               .imageAnchor = {0, 0},
               .gauge = &moduleGauge,
               .children = nullptr,
               .failures = nullptr,
               .imageFlags = kImageDrawn | kImageMoving},
    .xVariable = {.token = knob.leverToken},
    .xCallback = KnobValueX,
    .xScale = knob.xScale,
    .yVariable = {.token = knob.leverToken},
    .yCallback = KnobValueY,
    .yScale = knob.yScale,
};

constinit ElementHeader* backgroundChildren[] = {&knobSlider.header, nullptr};

/// Bezel and shaft, bitmap 4096; `image` is the host's from InstallElements on.
constinit StaticImageElement background{
    .header = {.kind = ElementKind::StaticImage,
               .resourceId = 4096,
               .position = {0, 0},
               .imageAnchor = {0, 0},
               .gauge = &moduleGauge,
               .children = backgroundChildren,
               .failures = nullptr,
               .imageFlags = kImageDrawn},
    .image = nullptr,
};

constinit ElementHeader* rootElements[] = {&background.header, nullptr};

/// The gauge area with the instance's help text, and inside it the knob area.
constinit MouseArea knobMouseAreas[] = {
    gaugeArea(knob.helpId),
    {.kind = MouseAreaKind::Child,
     .box = knob.knobArea,
     .cursor = kCursorUpDown,
     .helpId = 0,
     .mouseFlags = kMouseDrag,
     .eventId = 0,
     .function = KnobMouse,
     .reserved0 = 0},
    gaugeAreaEnd,
    mouseAreaListEnd,
};

using KnobRoutines = Routines<&moduleGauge, &background, knobMouseAreas>;

}  // namespace

constinit GaugeHeader moduleGauge{
    .headerVersion = kHeaderVersion,
    .name = knob.gaugeName,
    .rootElements = rootElements,
    .routines = KnobRoutines::table,
    .reserved0 = 0,
    .defaultSize = 60,
};

}  // namespace gauge
