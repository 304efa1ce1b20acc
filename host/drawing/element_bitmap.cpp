// Decoding an 8-bit bitmap resource. Every size and offset is checked against the resource's
// own length before it is read.
#include "drawing/element_bitmap.h"

#include <cstring>
#include <utility>

#include "module/image.h"

namespace host {
namespace {

// Turns a bitmap resource into tightly packed top-down indices and an RGB palette. Header checks
// come first and return early, so the copying after them has no failure path and a rejected
// resource leaves the caller's previous bitmap intact.
constexpr int32_t kLargestSide = 16384;

}  // namespace

Result<void> decodeBitmap(const std::vector<uint8_t>& bytes, ElementBitmap& out) {
  const auto bad = [](std::string why) { return fail(std::move(why)); };
  const Result<BitmapInfo> header = Module::bitmapInfo(bytes);
  if (!header) return header.failure();
  const BitmapInfo& info = *header;
  const int32_t width = info.width;
  const int32_t storedHeight = info.height;  // < 0: top-down
  const uint16_t bitsPerPixel = info.bitsPerPixel;
  const uint32_t compression = info.compression;
  if (bitsPerPixel != 8)
    return bad(std::to_string(bitsPerPixel) +
               " bits per pixel; this host draws 8-bit palette bitmaps");
  if (compression != 0)
    return bad("compression " + std::to_string(compression) +
               "; this host draws uncompressed bitmaps");
  const int32_t height = storedHeight < 0 ? -storedHeight : storedHeight;
  // A positive width also keeps `stride` at 4 or more, so the division below is never by zero.
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
    return bad("size " + std::to_string(width) + " x " + std::to_string(storedHeight));
  const uint32_t paletteEntries = info.paletteEntries;
  // `out.palette` has 256 slots; a larger count would write past it.
  if (paletteEntries > 256) return bad(std::to_string(paletteEntries) + " palette entries");
  const size_t paletteAt = info.headerSize;
  const size_t pixelsAt = paletteAt + size_t{paletteEntries} * 4;
  const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};  // rows padded to 4 bytes
  // The first test keeps the subtraction from wrapping. Padding counts for the last row too: width
  // 5 gives stride 8, so 3 rows need 24 bytes, and 23 / 8 = 2 fails.
  if (pixelsAt > bytes.size() || (bytes.size() - pixelsAt) / stride < static_cast<size_t>(height))
    return bad("pixel rows run past the end of the resource");

  out.width = width;
  out.height = height;
  // Clears colours left by an earlier decode into the same object.
  out.palette = {};
  for (uint32_t i = 0; i < paletteEntries; ++i) {
    const size_t at = paletteAt + size_t{i} * 4;  // RGBQUAD: blue, green, red, reserved
    out.palette[i] = {bytes[at + 2], bytes[at + 1], bytes[at]};
  }
  out.indices.resize(static_cast<size_t>(width) * height);
  for (int32_t row = 0; row < height; ++row) {
    // Bottom-up with height 3, output row 0 comes from stored row 2.
    const int32_t stored = storedHeight < 0 ? row : height - 1 - row;
    // Copies `width` bytes, not `stride`, dropping the padding that `index()` does not expect.
    std::memcpy(&out.indices[static_cast<size_t>(row) * width],
                &bytes[pixelsAt + static_cast<size_t>(stored) * stride], width);
  }
  return success();
}

}  // namespace host
