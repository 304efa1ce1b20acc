// One gauge's picture from the host's image records and shown values.
#include "drawing/gauge_picture.h"

#include <algorithm>
#include <cmath>

#include "drawing/needle_direction.h"

namespace host {
namespace {

constexpr double kFarthestOffset = 1000000.0;

/// floor() for sampling coordinates, inline: the C library's is a slow call under Wine.
int floorToInt(double value) {
  const int truncated = static_cast<int>(value);
  return value < truncated ? truncated - 1 : truncated;
}

int roundedOffset(double pixels) {
  if (std::isnan(pixels)) return 0;
  return static_cast<int>(std::round(std::clamp(pixels, -kFarthestOffset, kFarthestOffset)));
}

/// "k.throttle.gau: Slider[1]" and the reason; the element's name is made only for a failure,
/// so a draw that succeeds allocates nothing.
Failure elementFailure(const GaugeRun& host, const gauge::ElementHeader* element, const std::string& why) {
  const Module& module = host.module();
  return fail(module.fileName() + ": " + (element ? module.elementName(element) : "") + why);
}

/// Whether a draw with the default options draws the element's bitmap: the root's sizes the
/// picture, drawn or not; every other element's is drawn when its flag says so.
bool drawnByDefault(size_t index, const gauge::ElementHeader* element) {
  return index == 0 || (element->imageFlags & gauge::kImageDrawn);
}

/// The image record of an element that is drawn, which must name a bitmap the module has.
Result<const ImageRecord*> installedImage(const GaugeRun& host, const gauge::ElementHeader* element) {
  const ImageRecord* image = host.image(element);
  if (!image || !image->found)
    return elementFailure(host, element, ": the module has no bitmap " + std::to_string(element->resourceId));
  return image;
}

/// The record's bitmap decoded into `out`, or the decoder's reason.
Result<void> decodedImage(const GaugeRun& host, const gauge::ElementHeader* element, const ImageRecord& image,
                          ElementBitmap& out) {
  // decodeBitmap writes its output only once the bytes are known good.
  const Result<void> decoded = decodeBitmap(image.bitmap, out);
  if (!decoded)
    return elementFailure(host, element, ": bitmap " + std::to_string(element->resourceId) + ": " + decoded.reason());
  return success();
}

const ShownValue* shown(const GaugeRun& host, const gauge::ElementHeader* element, char axis) {
  for (const ShownValue& value : host.shownValues())
    if (value.element == element && value.axis == axis) return &value;
  return nullptr;
}

}  // namespace

gauge::PixelPoint sliderCorner(const gauge::SliderElement& slider, double xValue, double yValue) {
  return {slider.header.position.x + roundedOffset(xValue * slider.xScale),
          slider.header.position.y + roundedOffset(yValue * slider.yScale)};
}

void drawImage(Frame& frame, const ElementBitmap& bitmap, int left, int top, const Rect& within) {
  const Rect placed{.left = left, .top = top, .width = bitmap.width, .height = bitmap.height};
  const Rect target = intersect(intersect(placed, within), frame.area());
  for (int y = target.top; y < target.bottom(); ++y) {
    const uint8_t* index = &bitmap.indices[static_cast<size_t>(y - top) * bitmap.width + (target.left - left)];
    Rgba* pixel = &frame.at(target.left, y);
    for (int n = 0; n < target.width; ++n, ++index, ++pixel) {
      if (*index == ElementBitmap::kSurround) continue;
      const auto& c = bitmap.palette[*index];
      *pixel = {c[0], c[1], c[2], 255};
    }
  }
}

Rect needleBounds(const ElementBitmap& bitmap, gauge::PixelPoint anchor, gauge::PixelPoint pivot,
                  double direction) {
  const double c = std::cos(direction), s = std::sin(direction);
  // A bitmap offset (u along the needle, v downward across it) from the anchor lands at frame
  // offset (u·c + v·s, -u·s + v·c) from the pivot: the turned corners of the bitmap, one pixel
  // wider on the anchor's side for the bilinear samples' reach, bound what it covers.
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  const double us[] = {-anchor.x - 1.0, bitmap.width - anchor.x + 0.0};
  const double vs[] = {-anchor.y - 1.0, bitmap.height - anchor.y + 0.0};
  for (double u : us)
    for (double v : vs) {
      const double dx = u * c + v * s, dy = -u * s + v * c;
      minX = std::min(minX, dx), maxX = std::max(maxX, dx);
      minY = std::min(minY, dy), maxY = std::max(maxY, dy);
    }
  const int left = pivot.x + static_cast<int>(std::floor(minX));
  const int right = pivot.x + static_cast<int>(std::ceil(maxX));  // the last column covered
  const int top = pivot.y + static_cast<int>(std::floor(minY));
  const int bottom = pivot.y + static_cast<int>(std::ceil(maxY));
  return {.left = left, .top = top, .width = right - left + 1, .height = bottom - top + 1};
}

void drawNeedle(Frame& frame, const ElementBitmap& bitmap, gauge::PixelPoint anchor,
                gauge::PixelPoint pivot, double direction, const Rect& within) {
  const Rect target =
      intersect(intersect(needleBounds(bitmap, anchor, pivot, direction), within), frame.area());
  // Each frame pixel is sampled back through the inverse turn. Pixel centres sit on whole
  // coordinates, so direction 0 copies pixel for pixel.
  const double c = std::cos(direction), s = std::sin(direction);
  for (int y = target.top; y < target.bottom(); ++y)
    for (int x = target.left; x < target.right(); ++x) {
      const double dx = x - pivot.x, dy = y - pivot.y;
      const double u = anchor.x + dx * c - dy * s;
      const double v = anchor.y + dx * s + dy * c;
      // Most of the box around a turned needle samples nothing: a point one pixel or more
      // outside the bitmap has no sample inside it (the next ones have zero weight).
      if (!(u > -1 && v > -1 && u < bitmap.width && v < bitmap.height)) continue;
      const int iu = floorToInt(u), iv = floorToInt(v);
      const double fu = u - iu, fv = v - iv;
      // Bilinear in coverage and in colour; colour is weighted by coverage, so the surround's
      // palette colour never bleeds into the edge.
      double coverage = 0, r = 0, g = 0, b = 0;
      const int su[] = {iu, iu + 1, iu, iu + 1};
      const int sv[] = {iv, iv, iv + 1, iv + 1};
      const double w[] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
      for (int k = 0; k < 4; ++k) {
        if (w[k] <= 0 || !bitmap.drawn(su[k], sv[k])) continue;
        const auto& p = bitmap.palette[bitmap.index(su[k], sv[k])];
        coverage += w[k];
        r += w[k] * p[0], g += w[k] * p[1], b += w[k] * p[2];
      }
      if (coverage <= 0) continue;
      frame.blend(x, y, static_cast<float>(r / coverage), static_cast<float>(g / coverage),
                  static_cast<float>(b / coverage), static_cast<float>(coverage));
    }
}

bool GaugePicture::Layer::drawsLike(const Layer& other) const {
  if (drawn != other.drawn) return false;
  if (!drawn) return true;
  const auto same = [](gauge::PixelPoint a, gauge::PixelPoint b) { return a.x == b.x && a.y == b.y; };
  const bool sameDirection =
      direction == other.direction || (direction != direction && other.direction != other.direction);
  return needle == other.needle && bitmap == other.bitmap && same(at, other.at) &&
         same(anchor, other.anchor) && sameDirection;
}

Result<void> GaugePicture::decode(const GaugeRun& host, size_t i, Layer& layer) {
  const gauge::ElementHeader* element = host.module().elements()[i];
  const Result<const ImageRecord*> installed = installedImage(host, element);
  if (!installed) return installed.failure();
  const ImageRecord* image = *installed;
  Decoded& known = bitmaps_[i];
  if (known.record != image || known.bytes != image->bitmap.data() ||
      known.size != image->bitmap.size() || known.resourceId != image->resourceId) {
    if (auto decoded = decodedImage(host, element, *image, known.bitmap); !decoded) return decoded;
    known.record = image;
    known.bytes = image->bitmap.data();
    known.size = image->bitmap.size();
    known.resourceId = image->resourceId;
    known.serial = ++decodes_;
  }
  layer.bitmap = known.serial;
  return success();
}

void GaugePicture::placeImage(size_t i, Layer& layer, gauge::PixelPoint corner) {
  layer.at = corner;
  const ElementBitmap& bitmap = bitmaps_[i].bitmap;
  layer.bounds = {.left = corner.x, .top = corner.y, .width = bitmap.width, .height = bitmap.height};
}

Result<void> GaugePicture::planMoving(const GaugeRun& host, size_t i, Layer& layer) {
  const gauge::ElementHeader* element = host.module().elements()[i];
  const auto noValue = [&] { return elementFailure(host, element, " has shown no value yet (no element refresh)"); };
  if (element->kind == gauge::ElementKind::Needle) {
    const auto& needle = *reinterpret_cast<const gauge::NeedleElement*>(element);
    const ShownValue* value = shown(host, element, 'n');
    if (!value) return noValue();
    if (auto decoded = decode(host, i, layer); !decoded) return decoded;
    layer.needle = true;
    layer.at = element->position;
    layer.anchor = element->imageAnchor;
    layer.direction = needleDirection(needle, value->value);
    layer.bounds = needleBounds(bitmaps_[i].bitmap, layer.anchor, layer.at, layer.direction);
    return success();
  }
  const auto& slider = *reinterpret_cast<const gauge::SliderElement*>(element);
  const ShownValue* x = shown(host, element, 'x');
  const ShownValue* y = shown(host, element, 'y');
  if (!x || !y) return noValue();
  if (auto decoded = decode(host, i, layer); !decoded) return decoded;
  const gauge::PixelPoint corner = sliderCorner(slider, x->value, y->value);
  placeImage(i, layer, {corner.x - element->imageAnchor.x, corner.y - element->imageAnchor.y});
  return success();
}

Result<void> GaugePicture::plan(const GaugeRun& host, const PictureOptions& options) {
  if (host.images().empty())
    return elementFailure(host, nullptr, "nothing to draw: the elements are not installed");
  const std::vector<gauge::ElementHeader*>& elements = host.module().elements();
  bitmaps_.resize(elements.size());
  next_.resize(elements.size());
  for (size_t i = 0; i < elements.size(); ++i) {
    const gauge::ElementHeader* element = elements[i];
    Layer& layer = next_[i];
    layer.needle = false;
    const bool flagged = element->imageFlags & gauge::kImageDrawn;
    const bool moving = element->kind == gauge::ElementKind::Needle ||
                        element->kind == gauge::ElementKind::Slider;
    // The root's bitmap sizes the picture, drawn or not.
    layer.drawn = i == 0 ? options.background && flagged
                         : flagged && (!options.onlyElement || element == options.onlyElement);
    if (i != 0 && !layer.drawn) continue;
    if (i != 0 && moving) {
      if (auto planned = planMoving(host, i, layer); !planned) return planned;
      continue;
    }
    // The root, or a static image below it: drawn where it stands.
    if (auto decoded = decode(host, i, layer); !decoded) return decoded;
    placeImage(i, layer, {element->position.x - element->imageAnchor.x,
                          element->position.y - element->imageAnchor.y});
  }
  return success();
}

void GaugePicture::drawLayer(const Layer& layer, const ElementBitmap& bitmap, const Rect& within) {
  if (layer.needle)
    drawNeedle(frame_, bitmap, layer.anchor, layer.at, layer.direction, within);
  else
    drawImage(frame_, bitmap, layer.at.x, layer.at.y, within);
}

Result<void> GaugePicture::draw(const GaugeRun& host, const PictureOptions& options) {
  if (auto planned = plan(host, options); !planned) return planned;
  const ElementBitmap& root = bitmaps_.front().bitmap;
  changed_.clear();
  if (drawn_.size() != next_.size() || frame_.width() != root.width || frame_.height() != root.height) {
    frame_.reset(root.width, root.height);
    changed_.push_back(frame_.area());
  } else {
    // Each element that draws otherwise than before changes the pixels it covered and now
    // covers: a part of its own (needles turning on one pivot in different directions would
    // make one rectangle around them all about twice as big).
    const auto covered = [](const Layer& layer) { return layer.drawn ? layer.bounds : Rect{}; };
    for (size_t i = 0; i < next_.size(); ++i) {
      if (next_[i].drawsLike(drawn_[i])) continue;
      const Rect part = intersect(unite(covered(drawn_[i]), covered(next_[i])), frame_.area());
      if (!part.empty()) changed_.push_back(part);
    }
  }
  // Each part is drawn again from the bottom up, every element over it in tree order; where
  // parts overlap, the second drawing gives the same pixels as the first.
  for (const Rect& part : changed_) {
    frame_.fill(part, {0, 0, 0, 0});
    for (size_t i = 0; i < next_.size(); ++i)
      if (next_[i].drawn && !intersect(next_[i].bounds, part).empty())
        drawLayer(next_[i], bitmaps_[i].bitmap, part);
  }
  std::swap(drawn_, next_);
  return success();
}

Result<void> checkInstalledImages(const GaugeRun& host) {
  if (host.images().empty()) return success();
  const std::vector<gauge::ElementHeader*>& elements = host.module().elements();
  for (size_t i = 0; i < elements.size(); ++i) {
    if (!drawnByDefault(i, elements[i])) continue;
    const Result<const ImageRecord*> installed = installedImage(host, elements[i]);
    if (!installed) return installed.failure();
    ElementBitmap bitmap;
    if (auto decoded = decodedImage(host, elements[i], **installed, bitmap); !decoded) return decoded;
  }
  return success();
}

Result<Frame> drawGauge(const GaugeRun& host, const PictureOptions& options) {
  GaugePicture picture;
  if (auto drawn = picture.draw(host, options); !drawn) return drawn.failure();
  return picture.takeFrame();
}

}  // namespace host
