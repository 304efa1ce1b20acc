// Compositing onto a frame: the "over" operator on straight alpha.
#include "drawing/frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {

Rect unite(const Rect& a, const Rect& b) {
  // An empty rectangle is skipped rather than measured, since its corner would stretch the result:
  // Rect{} united with a 10 × 10 box at (40, 30) must give that box, not one reaching back to (0,
  // 0).
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int left = std::min(a.left, b.left), top = std::min(a.top, b.top);
  return {.left = left,
          .top = top,
          .width = std::max(a.right(), b.right()) - left,
          .height = std::max(a.bottom(), b.bottom()) - top};
}

Rect intersect(const Rect& a, const Rect& b) {
  const int left = std::max(a.left, b.left), top = std::max(a.top, b.top);
  const Rect both{.left = left,
                  .top = top,
                  .width = std::min(a.right(), b.right()) - left,
                  .height = std::min(a.bottom(), b.bottom()) - top};
  // Rectangles that lie apart give a negative width or height here; all such results become the
  // same Rect{}, so they compare equal.
  return both.empty() ? Rect{} : both;
}

Rect moved(const Rect& rect, int dx, int dy) {
  return {.left = rect.left + dx, .top = rect.top + dy, .width = rect.width, .height = rect.height};
}

Frame::Frame(int width, int height, Rgba fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_, fill) {}

void Frame::reset(int width, int height, Rgba fill) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(static_cast<size_t>(width_) * height_, fill);
}

namespace {
/// Rounds a channel to the nearest of 0..255 (inline: the C library's lround is slow under Wine).
uint8_t channel(float value) {
  // Adding 0.5 before the truncation rounds to nearest: 127.5 becomes 128, and 255.5 becomes 256,
  // which the clamp brings back to 255.
  return static_cast<uint8_t>(std::clamp(static_cast<int>(value + 0.5f), 0, 255));
}
}  // namespace

void Frame::blend(int x, int y, float r, float g, float b, float alpha) {
  // Written as a negated comparison so that a NaN alpha is refused too. Past this line alpha is
  // above 0, which keeps the divisor `out` above 0.
  if (!contains(x, y) || !(alpha > 0.0f)) return;
  alpha = std::min(alpha, 1.0f);
  Rgba& pixel = at(x, y);
  // The share of the old pixel that still shows. Over an opaque pixel, alpha 0.25 gives below 0.75
  // and out 1; over an empty one, below is 0 and the new colour is stored undiluted with alpha
  // 0.25.
  const float below = pixel.a / 255.0f * (1.0f - alpha);
  const float out = alpha + below;
  pixel.r = channel((r * alpha + pixel.r * below) / out);
  pixel.g = channel((g * alpha + pixel.g * below) / out);
  pixel.b = channel((b * alpha + pixel.b * below) / out);
  pixel.a = channel(out * 255.0f);
}

void Frame::compose(const Frame& picture, int left, int top, const Rect& within) {
  // Clipping to both frames keeps the two row pointers in range. With left = -3, the target starts
  // at column 0 and reading starts at the picture's column 3.
  const Rect target = intersect(intersect(within, area()), moved(picture.area(), left, top));
  for (int y = target.top; y < target.bottom(); ++y) {
    const Rgba* from = &picture.at(target.left - left, y - top);
    Rgba* to = &at(target.left, y);
    for (int n = 0; n < target.width; ++n, ++from, ++to) {
      if (from->a == 0) continue;
      if (from->a == 255) {
        *to = *from;
        continue;
      }
      blend(target.left + n, y, from->r, from->g, from->b, from->a / 255.0f);
    }
  }
}

void Frame::copyAsBgra(const Rect& area, uint32_t* rows, int rowLength) const {
  for (int y = area.top; y < area.bottom(); ++y) {
    const Rgba* from = &at(area.left, y);
    uint32_t* to = rows + static_cast<size_t>(y) * rowLength + area.left;
    for (int n = 0; n < area.width; ++n) {
      // Read as one little-endian word, a pixel is 0xAABBGGRR: red and blue change places.
      uint32_t rgba;
      std::memcpy(&rgba, &from[n], sizeof rgba);
      // For example R 0x11, G 0x22, B 0x33, A 0xFF reads as 0xFF332211 and is written as
      // 0xFF112233.
      to[n] = (rgba & 0xFF00FF00u) | (rgba & 0x000000FFu) << 16 | (rgba & 0x00FF0000u) >> 16;
    }
  }
}

void Frame::fill(int left, int top, int width, int height, Rgba colour) {
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  const int x1 = std::min(left + width, width_), y1 = std::min(top + height, height_);
  // With no columns left, x0 may lie beyond the row, so no pixel address may be formed from it.
  if (x0 >= x1) return;
  for (int y = y0; y < y1; ++y) std::fill_n(&at(x0, y), x1 - x0, colour);
}

}  // namespace host
