// Compositing onto a frame: the "over" operator on straight alpha.
#include "frame.h"

#include <algorithm>
#include <cmath>

namespace host::render {

// Holds a picture as one row-major block of pixels and composites onto it. compose copies opaque
// source pixels, skips empty ones and hands the rest to blend, which mixes by coverage, while fill
// overwrites. Access through at is unchecked, so these methods clip or test first; a negative size
// counts as 0.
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
  return static_cast<uint8_t>(std::clamp(static_cast<int>(value + 0.5f), 0, 255));
}
}  // namespace

void Frame::blend(int x, int y, float r, float g, float b, float alpha) {
  // The negated test turns away a NaN alpha too, and a positive alpha keeps `out` above zero for
  // the divisions below.
  if (!contains(x, y) || !(alpha > 0.0f)) return;
  alpha = std::min(alpha, 1.0f);
  Rgba& pixel = at(x, y);
  // Half coverage over an opaque pixel gives below 0.5 and out 1, an even mix; over an empty pixel
  // below is 0, so the new colour stays undimmed.
  const float below = pixel.a / 255.0f * (1.0f - alpha);
  const float out = alpha + below;
  pixel.r = channel((r * alpha + pixel.r * below) / out);
  pixel.g = channel((g * alpha + pixel.g * below) / out);
  pixel.b = channel((b * alpha + pixel.b * below) / out);
  pixel.a = channel(out * 255.0f);
}

void Frame::compose(const Frame& picture, int left, int top) {
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const Rgba& p = picture.at(x, y);
      if (p.a == 0) continue;
      if (p.a == 255 && contains(left + x, top + y)) {
        at(left + x, top + y) = p;
        continue;
      }
      blend(left + x, top + y, p.r, p.g, p.b, p.a / 255.0f);
    }
}

void Frame::fill(int left, int top, int width, int height, Rgba colour) {
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  const int x1 = std::min(left + width, width_), y1 = std::min(top + height, height_);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) at(x, y) = colour;
}

}  // namespace host::render
