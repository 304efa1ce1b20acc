// One gauge's picture from the host's image records and shown values.
#include "gauge_picture.h"

#include <algorithm>
#include <cmath>

#include "needle_direction.h"

namespace host::render {
namespace {

// Builds a gauge's picture from its decoded bitmaps and the values last shown. drawGauge sizes the
// frame by the root bitmap, then goes through the elements in tree order, so later ones cover
// earlier ones. Needles are turned and blended by drawNeedle; sliders and static images are copied
// by drawImage. Elements must be installed, and each moving element that is to be drawn must have
// shown a value, or drawing stops with a reason.
constexpr uint32_t kDrawnFlag = 1u << 0;
constexpr double kFarthestOffset = 1000000.0;

/// floor() for sampling coordinates, inline: the C library's is a slow call under Wine.
int floorToInt(double value) {
  // The cast cuts towards zero, so only negative fractions need the step down: -0.25 becomes 0,
  // then -1.
  const int truncated = static_cast<int>(value);
  return value < truncated ? truncated - 1 : truncated;
}

int roundedOffset(double pixels) {
  // This comes before the clamp, which would let NaN through to a cast that is undefined for it.
  if (std::isnan(pixels)) return 0;
  // Clamping before the cast keeps even an infinite product within the range of int.
  return static_cast<int>(std::round(std::clamp(pixels, -kFarthestOffset, kFarthestOffset)));
}

const ShownValue* shown(const Host& host, const gauge::ElementHeader* element, char axis) {
  // Elements are matched by address and axis: 'n' for a needle, 'x' and 'y' for the two halves of
  // a slider.
  for (const ShownValue& value : host.shownValues())
    if (value.element == element && value.axis == axis) return &value;
  return nullptr;
}

}  // namespace

gauge::PixelPoint sliderCorner(const gauge::SliderElement& slider, double xValue, double yValue) {
  // Each axis is rounded by itself before the position is added: position 10, value 51 and scale
  // 0.5 give 10 + 26 = 36.
  return {slider.header.position.x + roundedOffset(xValue * slider.xScale),
          slider.header.position.y + roundedOffset(yValue * slider.yScale)};
}

void drawImage(Frame& frame, const ElementBitmap& bitmap, int left, int top) {
  // The loops run over bitmap pixels already clipped to the frame, so the unchecked `at` below
  // stays in range. With left -5 they start at column 5; with left 90 in a frame 100 wide they
  // stop before column 10.
  const int x0 = std::max(0, -left), y0 = std::max(0, -top);
  const int x1 = std::min(bitmap.width, frame.width() - left);
  const int y1 = std::min(bitmap.height, frame.height() - top);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t index = bitmap.index(x, y);
      if (index == ElementBitmap::kSurround) continue;
      const auto& c = bitmap.palette[index];
      frame.at(left + x, top + y) = {c[0], c[1], c[2], 255};
    }
}

void drawNeedle(Frame& frame, const ElementBitmap& bitmap, gauge::PixelPoint anchor,
                gauge::PixelPoint pivot, double direction) {
  const double c = std::cos(direction), s = std::sin(direction);
  // A bitmap offset (u along the needle, v downward across it) from the anchor lands at frame
  // offset (u·c + v·s, -u·s + v·c) from the pivot; each frame pixel is sampled back through the
  // inverse turn. Pixel centres sit on whole coordinates, so direction 0 copies pixel for pixel.
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  // The box reaches one pixel beyond the bitmap on each side, because bilinear sampling still
  // gives partial coverage there. The 1.0 and 0.0 make the sums doubles, which the braces require.
  const double us[] = {-anchor.x - 1.0, bitmap.width - anchor.x + 0.0};
  const double vs[] = {-anchor.y - 1.0, bitmap.height - anchor.y + 0.0};
  for (double u : us)
    for (double v : vs) {
      // At a quarter turn c is 0 and s is 1, so the offset u = 10 lands at (0, -10), straight up
      // on the screen.
      const double dx = u * c + v * s, dy = -u * s + v * c;
      minX = std::min(minX, dx), maxX = std::max(maxX, dx);
      minY = std::min(minY, dy), maxY = std::max(maxY, dy);
    }
  // Rounding outwards keeps edge pixels in the box. x1 and y1 are inclusive, hence the -1 at the
  // frame's edge and the <= in the loops.
  const int x0 = std::max(0, pivot.x + static_cast<int>(std::floor(minX)));
  const int x1 = std::min(frame.width() - 1, pivot.x + static_cast<int>(std::ceil(maxX)));
  const int y0 = std::max(0, pivot.y + static_cast<int>(std::floor(minY)));
  const int y1 = std::min(frame.height() - 1, pivot.y + static_cast<int>(std::ceil(maxY)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // This undoes the turn: in the quarter turn above, the frame offset (0, -10) leads back to u
      // = anchor.x + 10, v = anchor.y.
      const double dx = x - pivot.x, dy = y - pivot.y;
      const double u = anchor.x + dx * c - dy * s;
      const double v = anchor.y + dx * s + dy * c;
      // A true floor keeps fu and fv within 0..1 left of and above the bitmap: u = -0.25 gives iu
      // = -1 and fu = 0.75.
      const int iu = floorToInt(u), iv = floorToInt(v);
      const double fu = u - iu, fv = v - iv;
      // Bilinear in coverage and in colour; colour is weighted by coverage, so the surround's
      // palette colour never bleeds into the edge.
      double coverage = 0, r = 0, g = 0, b = 0;
      const int su[] = {iu, iu + 1, iu, iu + 1};
      const int sv[] = {iv, iv, iv + 1, iv + 1};
      // The four weights add up to 1: fu = 0.25 with fv = 0 gives 0.75, 0.25, 0 and 0.
      const double w[] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
      for (int k = 0; k < 4; ++k) {
        // Neighbours may lie outside the bitmap, so `drawn` is asked before the index is read.
        if (w[k] <= 0 || !bitmap.drawn(su[k], sv[k])) continue;
        const auto& p = bitmap.palette[bitmap.index(su[k], sv[k])];
        coverage += w[k];
        r += w[k] * p[0], g += w[k] * p[1], b += w[k] * p[2];
      }
      if (coverage <= 0) continue;
      // Dividing by coverage restores the full colour: red 200 at half coverage sums to 100, and
      // is blended as 200 with alpha 0.5.
      frame.blend(x, y, static_cast<float>(r / coverage), static_cast<float>(g / coverage),
                  static_cast<float>(b / coverage), static_cast<float>(coverage));
    }
}

bool drawGauge(const Host& host, Frame& frame, std::string& error, const PictureOptions& options) {
  const Module& module = host.module();
  auto failed = [&](const std::string& why) {
    error = module.fileName() + ": " + why;
    return false;
  };
  if (host.images().empty()) return failed("nothing to draw: the elements are not installed");
  auto bitmapOf = [&](const gauge::ElementHeader* element, ElementBitmap& bitmap) {
    const ImageRecord* image = host.image(element);
    const std::string name = module.elementName(element);
    if (!image || !image->found)
      return failed(name + ": the module has no bitmap " + std::to_string(element->resourceId));
    std::string why;
    if (!decodeBitmap(image->bitmap, bitmap, why))
      return failed(name + ": bitmap " + std::to_string(element->resourceId) + ": " + why);
    return true;
  };

  const gauge::ElementHeader* root = module.elements().front();
  ElementBitmap background;
  if (!bitmapOf(root, background)) return false;
  // The frame is sized and cleared even when the background is left out, so the root bitmap must
  // decode in either case. A failure after this point leaves a partly drawn frame.
  frame.reset(background.width, background.height);
  if (options.background && (root->imageFlags & kDrawnFlag))
    drawImage(frame, background, root->position.x - root->imageAnchor.x,
              root->position.y - root->imageAnchor.y);

  for (const gauge::ElementHeader* element : module.elements()) {
    if (element == root || !(element->imageFlags & kDrawnFlag)) continue;
    // Elements left out here are not checked for a shown value or a bitmap, so they cannot make
    // the picture fail. The root is governed by options.background instead.
    if (options.onlyElement && element != options.onlyElement) continue;
    const std::string name = module.elementName(element);
    if (element->kind == gauge::ElementKind::Needle) {
      // The cast holds only for an element of this kind, so `kind` must be tested first.
      const auto& needle = *reinterpret_cast<const gauge::NeedleElement*>(element);
      const ShownValue* value = shown(host, element, 'n');
      if (!value) return failed(name + " has shown no value yet (no element refresh)");
      ElementBitmap bitmap;
      if (!bitmapOf(element, bitmap)) return false;
      drawNeedle(frame, bitmap, element->imageAnchor, element->position,
                 needleDirection(needle, value->value));
    } else if (element->kind == gauge::ElementKind::Slider) {
      const auto& slider = *reinterpret_cast<const gauge::SliderElement*>(element);
      const ShownValue* x = shown(host, element, 'x');
      const ShownValue* y = shown(host, element, 'y');
      // Both axes must have been shown, even if the slider moves along one.
      if (!x || !y) return failed(name + " has shown no value yet (no element refresh)");
      ElementBitmap bitmap;
      if (!bitmapOf(element, bitmap)) return false;
      const gauge::PixelPoint corner = sliderCorner(slider, x->value, y->value);
      drawImage(frame, bitmap, corner.x - element->imageAnchor.x, corner.y - element->imageAnchor.y);
    } else {
      // A static image below the root: drawn where it stands.
      ElementBitmap bitmap;
      if (!bitmapOf(element, bitmap)) return false;
      drawImage(frame, bitmap, element->position.x - element->imageAnchor.x,
                element->position.y - element->imageAnchor.y);
    }
  }
  return true;
}

}  // namespace host::render
