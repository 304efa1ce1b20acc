// Windows BMP files made by the tests, byte by byte as the format lays them out, for the
// reader's table and the host panel files' backgrounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/frame.h"

namespace test_pictures {

inline void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xff);
}
inline void put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}

/// A BMP of `picture`: 24 bits a pixel, or 8 through a palette of the picture's own colours
/// (at most 256); rows bottom-up, or top-down (a negative height).
inline std::string bmpBytes(const host::Frame& picture, int bits, bool topDown = false) {
  std::vector<host::Rgba> palette;
  if (bits == 8)
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const host::Rgba c = picture.at(x, y);
        bool known = false;
        for (const host::Rgba& p : palette) known = known || (p.r == c.r && p.g == c.g && p.b == c.b);
        if (!known) palette.push_back(c);
      }
  const uint32_t rowBytes = (picture.width() * bits / 8 + 3) / 4 * 4;
  const uint32_t pixelsAt = 14 + 40 + 4 * static_cast<uint32_t>(palette.size());
  std::string out = "BM";
  put32(out, pixelsAt + rowBytes * picture.height());
  put32(out, 0);
  put32(out, pixelsAt);
  put32(out, 40);  // BITMAPINFOHEADER
  put32(out, picture.width());
  put32(out, static_cast<uint32_t>(topDown ? -picture.height() : picture.height()));
  put16(out, 1);  // planes
  put16(out, static_cast<uint16_t>(bits));
  put32(out, 0);  // BI_RGB
  put32(out, rowBytes * picture.height());
  put32(out, 0);
  put32(out, 0);
  put32(out, static_cast<uint32_t>(palette.size()));
  put32(out, 0);
  for (const host::Rgba& p : palette) out += {static_cast<char>(p.b), static_cast<char>(p.g), static_cast<char>(p.r), 0};
  for (int row = 0; row < picture.height(); ++row) {
    const int y = topDown ? row : picture.height() - 1 - row;
    std::string line;
    for (int x = 0; x < picture.width(); ++x) {
      const host::Rgba c = picture.at(x, y);
      if (bits == 24) {
        line += {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r)};
        continue;
      }
      for (size_t i = 0; i < palette.size(); ++i)
        if (palette[i].r == c.r && palette[i].g == c.g && palette[i].b == c.b) line += static_cast<char>(i);
    }
    line.resize(rowBytes, '\0');
    out += line;
  }
  return out;
}

}  // namespace test_pictures
