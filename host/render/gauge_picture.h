// Drawing what the host draws for one gauge: the background, then each moving element over it
// in tree order, from the module's own records and the bitmaps that InstallElements loaded
// through the resource handle (the host's image records), placed by the values that the latest
// element refresh (InitializeElements or UpdateElements) showed.
//
// What this host makes of the records:
// - Palette index 0 of every element bitmap is the surround and is never drawn, for every image
//   flag: a root's surround stays transparent, a needle's or knob's shows what lies below.
// - Image flag bit 0: the element is drawn; an element without it is left out. Bit 1: a moving
//   element, redrawn every frame (this host draws every element afresh for each picture, so it
//   changes nothing here). Bit 14 and the other bits have no meaning here and are left as built.
// - A needle's bitmap points right (direction 0) with its pivot at `imageAnchor`; it is turned
//   about that pixel to the direction that its nonlinearity table gives for the shown value
//   (needle_direction.h) and placed with the pivot on `position`, sampled bilinearly in colour
//   and in coverage (the surround counting as uncovered) and blended over what lies below.
// - `needlePoint` is not used for drawing (inspect shows it); `needleSetting` is not used.
// - A slider's bitmap is drawn unturned with its top-left corner at `position` plus
//   (x value × xScale, y value × yScale), each product rounded to the nearest whole pixel, half
//   away from zero (std::round). A NaN product counts as 0; products beyond ±1000000 pixels are
//   held there, which puts the knob outside the picture.
// - Nothing is clipped but to the picture, which is the root bitmap's size.
#pragma once

#include <string>

#include "element_bitmap.h"
#include "frame.h"
#include "gauge_host.h"

namespace host::render {

/// The pixel of the background on which a slider's top-left corner lands for the two values.
gauge::PixelPoint sliderCorner(const gauge::SliderElement& slider, double xValue, double yValue);

/// Draws `bitmap` unturned with its top-left corner at (left, top); the surround is not drawn.
void drawImage(Frame& frame, const ElementBitmap& bitmap, int left, int top);

/// Draws a needle bitmap turned to `direction` (radians, counter-clockwise on the screen) about
/// its pixel `anchor`, which lands on pixel `pivot` of the frame.
void drawNeedle(Frame& frame, const ElementBitmap& bitmap, gauge::PixelPoint anchor,
                gauge::PixelPoint pivot, double direction);

struct PictureOptions {
  bool background = true;  // false: leave the root out, only the moving elements
  const gauge::ElementHeader* onlyElement = nullptr;  // draw this moving element alone
};

/// The gauge's picture, the size of its root bitmap, from the host's installed images and its
/// latest shown values. False and a reason when the elements are not installed, a bitmap is
/// missing or not drawable, or a moving element has shown no value yet. The frame's storage is
/// reused where it suffices.
bool drawGauge(const Host& host, Frame& frame, std::string& error, const PictureOptions& options = {});

}  // namespace host::render
