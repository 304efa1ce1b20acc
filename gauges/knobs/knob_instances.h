// The values in which the throttle knob and the mixture knob differ. Everything else of the
// knob (records, callbacks, mouse function) is the one design in knob_gauge.cpp; each module
// is that design built with one of these instances.
#pragma once

#include "gauge_abi.h"

namespace gauge {

struct KnobInstance {
  const char* gaugeName;  // the host's lookup key, matched byte for byte
  uint32_t leverToken;  // read through both axes of the knob
  uint32_t leverEvent;  // sent with the lever value the pointer sets
  uint32_t helpId;  // shown over the whole gauge
  PixelPoint position;  // knob bitmap's top-left corner on the background at lever value 0
  double xScale;  // pixels per unit of lever value; negative: larger values move left
  double yScale;  // negative: larger values move up
  PixelBox knobArea;  // where the pointer sets the lever; reaches below the background
};

constexpr KnobInstance throttleKnob{
    .gaugeName = "k.throttle",
    .leverToken = 128,
    .leverEvent = 65697,
    .helpId = 40985,
    .position = {.x = 6, .y = 39},
    .xScale = -0.00032,
    .yScale = -0.0015,
    .knobArea = {.x = 0, .y = 15, .width = 59, .height = 90},
};

constexpr KnobInstance mixtureKnob{
    .gaugeName = "k.mixture",
    .leverToken = 130,
    .leverEvent = 65773,
    .helpId = 40997,
    .position = {.x = 7, .y = 31},
    .xScale = -0.00035,
    .yScale = -0.0012,
    .knobArea = {.x = 0, .y = 16, .width = 60, .height = 80},
};

}  // namespace gauge
