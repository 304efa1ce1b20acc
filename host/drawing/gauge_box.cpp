// A gauge's box on the panel and the mapping between its picture and the panel.
#include "drawing/gauge_box.h"

#include <algorithm>
#include <cstdint>

namespace host {
namespace {

/// a / b rounded down, for b > 0 and any a.
int64_t floorDivide(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
/// a / b rounded up, for b > 0 and any a.
int64_t ceilDivide(int64_t a, int64_t b) { return -floorDivide(-a, b); }

}  // namespace

GaugeBox gaugeBox(int left, int top, int width, int height, int pictureWidth, int pictureHeight) {
  GaugeBox box{.left = left, .top = top, .width = width, .height = height,
               .pictureWidth = pictureWidth, .pictureHeight = pictureHeight};
  if (width <= 0) {
    box.width = pictureWidth;
    box.height = pictureHeight;
  } else if (height <= 0) {
    box.height = pictureWidth > 0
                     ? std::max<int>(1, static_cast<int>(floorDivide(
                                            2LL * width * pictureHeight + pictureWidth, 2LL * pictureWidth)))
                     : width;
  }
  return box;
}

Rect GaugeBox::toBox(const Rect& part) const {
  if (part.empty() || pictureWidth <= 0 || pictureHeight <= 0) return {};
  // Panel column X shows the picture's [X × pw / w, (X + 1) × pw / w): it reads `part` when
  // that span meets [part.left, part.right()).
  const auto first = [](int from, int picture, int box) {
    return static_cast<int>(floorDivide(int64_t{from} * box, picture));
  };
  const auto end = [](int to, int picture, int box) {
    return static_cast<int>(ceilDivide(int64_t{to} * box, picture));
  };
  const int x0 = first(part.left, pictureWidth, width), x1 = end(part.right(), pictureWidth, width);
  const int y0 = first(part.top, pictureHeight, height), y1 = end(part.bottom(), pictureHeight, height);
  return intersect({.left = x0, .top = y0, .width = x1 - x0, .height = y1 - y0},
                   {.left = 0, .top = 0, .width = width, .height = height});
}

Rect GaugeBox::toPanel(const Rect& part) const {
  if (!scaled()) return intersect(moved(part, left, top), area());
  return moved(toBox(part), left, top);
}

gauge::PixelPoint GaugeBox::toPicture(gauge::PixelPoint point) const {
  if (!scaled() || width <= 0 || height <= 0) return {point.x - left, point.y - top};
  // (p + ½) × picture / box, rounded down, in whole numbers: (2p + 1) × picture / (2 × box).
  const auto map = [](int p, int picture, int box) {
    return static_cast<int32_t>(floorDivide((2 * int64_t{p} + 1) * picture, 2 * int64_t{box}));
  };
  return {map(point.x - left, pictureWidth, width), map(point.y - top, pictureHeight, height)};
}

}  // namespace host
