// An element's bitmap as the host draws it: the palette indices and the palette of a bitmap
// resource that the host loaded through the module's resource handle (ImageRecord::bitmap).
// Palette index 0 is the surround of every element bitmap, whatever its colour: the host never
// draws it, so it is transparent whatever the element's image flags say.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/result.h"

namespace host {

struct ElementBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;  // width × height, rows top-down
  std::array<std::array<uint8_t, 3>, 256> palette{};  // R, G, B; entries the file lacks are black

  static constexpr uint8_t kSurround = 0;
  bool operator==(const ElementBitmap&) const = default;

  uint8_t index(int x, int y) const { return indices[static_cast<size_t>(y) * width + x]; }
  /// True for a pixel of the drawn shape: inside the bitmap and not the surround.
  bool drawn(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && index(x, y) != kSurround;
  }
};

/// Reads the bytes of a bitmap resource (a BITMAPINFOHEADER, the palette, the pixel rows).
/// This host draws uncompressed 8-bit palette bitmaps, bottom-up or top-down; anything else
/// fails with the reason ("24 bits per pixel; ..."). `out` is written only once the bytes are
/// known good, into the storage it has.
Result<void> decodeBitmap(const std::vector<uint8_t>& bytes, ElementBitmap& out);

}  // namespace host
