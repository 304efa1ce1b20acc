// The bitmaps the tool can draw. Each lives in a file of its own with its geometry as tables.
#pragma once

#include "canvas.h"
#include "indexed_bitmap.h"

#include <span>
#include <string_view>

namespace artwork {

/// One bitmap: its name on the command line, its size, the colour of palette entry 0 (which
/// fills everything around the drawn shape) and the routine that draws it.
struct Artwork {
  std::string_view name;
  int width;
  int height;
  Rgb surround;
  SurroundRule surroundRule;
  void (*draw)(Canvas& canvas);
};

extern const Artwork kOilDial;
extern const Artwork kOilTemperatureNeedle;
extern const Artwork kPressureNeedle;
extern const Artwork kRpmDial;
extern const Artwork kRpmNeedle;
extern const Artwork kThrottleBackground;
extern const Artwork kMixtureBackground;
extern const Artwork kThrottleKnob;
extern const Artwork kMixtureKnob;
/// Not a gauge bitmap: the shipped aircraft panel's background.
extern const Artwork kAircraftPanel;

/// Every bitmap, in the order of the command's listing.
std::span<const Artwork* const> AllArtwork();

/// Draws and quantises one bitmap.
IndexedBitmap Render(const Artwork& artwork);

}  // namespace artwork
