// A finished bitmap: 256 palette entries and one palette index per pixel.
#pragma once

#include "canvas.h"

#include <array>
#include <cstdint>
#include <vector>

namespace artwork {

struct IndexedBitmap {
  int width = 0;
  int height = 0;
  std::array<Rgb, 256> palette{};
  std::vector<uint8_t> pixels;  // row by row from the top, `width` indices per row

  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  Rgb colour(int x, int y) const { return palette[at(x, y)]; }
};

/// How the drawn shape meets palette index 0.
struct SurroundRule {
  /// The number of pixels inside the shape, its darkest ones, that are given index 0 as well
  /// (the deepest shadows of a picture whose black is the surround's). Usually none.
  int darkestInsideAsSurround = 0;
};

/// Reduces a drawn canvas to 256 colours. Entry 0 is the canvas's surround colour and every pixel
/// outside the drawn shape has index 0; the pixels inside share entries 1 to 255, chosen by
/// libimagequant with fixed settings and no dithering, so that the same canvas always gives the
/// same bitmap. No entry but 0 holds the surround colour.
IndexedBitmap Quantise(const Canvas& canvas, SurroundRule rule = {});

}  // namespace artwork
