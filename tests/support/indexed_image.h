// An 8-bit palette bitmap decoded from the bytes of a bitmap resource, as Module::bitmap returns
// them: a BITMAPINFOHEADER, then 256 RGBQUAD palette entries, then the rows from the bottom up,
// each padded to a multiple of 4 bytes. The decoded image is addressed top-down, row 0 at the top.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test_image {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::array<Rgb, 256> palette{};
  std::vector<uint8_t> indices;  // row by row from the top, `width` per row

  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint8_t index(int x, int y) const { return indices[static_cast<size_t>(y) * width + x]; }
  Rgb colour(int x, int y) const { return palette[index(x, y)]; }
};

namespace detail {
inline uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
  uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}
}  // namespace detail

/// Decodes bitmap resource bytes of exactly the gauges' form: 8 bits per pixel, uncompressed,
/// bottom-up, 256 palette entries. False with the reason for anything else.
inline bool decodeBitmapResource(const std::vector<uint8_t>& bytes, IndexedImage& image, std::string& error) {
  using detail::u16;
  using detail::u32;
  constexpr size_t kInfoSize = 40, kPaletteSize = 256 * 4;
  if (bytes.size() < kInfoSize + kPaletteSize) {
    error = "shorter than a header and a palette: " + std::to_string(bytes.size()) + " bytes";
    return false;
  }
  const uint32_t headerSize = u32(bytes, 0);                          // biSize
  const auto width = static_cast<int32_t>(u32(bytes, 4));            // biWidth
  const auto height = static_cast<int32_t>(u32(bytes, 8));           // biHeight, > 0: bottom-up
  const uint16_t planes = u16(bytes, 12);                             // biPlanes
  const uint16_t bits = u16(bytes, 14);                               // biBitCount
  const uint32_t compression = u32(bytes, 16);                        // biCompression
  const uint32_t coloursUsed = u32(bytes, 32);                        // biClrUsed, 0 means 256
  if (headerSize != kInfoSize || planes != 1 || bits != 8 || compression != 0 ||
      (coloursUsed != 0 && coloursUsed != 256)) {
    error = "not an uncompressed 8-bit bitmap with a 256-entry palette";
    return false;
  }
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
    error = "size " + std::to_string(width) + " x " + std::to_string(height) + " is not a bottom-up bitmap";
    return false;
  }
  const size_t stride = (static_cast<size_t>(width) + 3) / 4 * 4;
  if (bytes.size() < kInfoSize + kPaletteSize + stride * height) {
    error = "rows end past the resource";
    return false;
  }
  image.width = width;
  image.height = height;
  for (size_t i = 0; i < 256; ++i) {
    const size_t at = kInfoSize + 4 * i;  // RGBQUAD: blue, green, red, reserved
    image.palette[i] = {.r = bytes[at + 2], .g = bytes[at + 1], .b = bytes[at]};
  }
  image.indices.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = bytes.data() + kInfoSize + kPaletteSize + stride * (height - 1 - y);
    std::memcpy(image.indices.data() + static_cast<size_t>(y) * width, row, width);
  }
  return true;
}

}  // namespace test_image
