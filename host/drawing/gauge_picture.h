// Drawing what the host draws for one gauge: the background, then each moving element over it
// in tree order, from the module's own records and the bitmaps that InstallElements loaded
// through the resource handle (the host's image records), placed by the values that the latest
// element refresh (InitializeElements or UpdateElements) showed.
//
// What this host makes of the records:
// - Palette index 0 of every element bitmap is the surround and is never drawn, for every image
//   flag: a root's surround stays transparent, a needle's or knob's shows what lies below.
// - Image flag bit 0: the element is drawn; an element without it is left out. Bit 1: a moving
//   element, redrawn every frame (this host redraws wherever any element's picture changed, so
//   it changes nothing here). Bit 14 and the other bits have no meaning here and are left as built.
// - A needle's bitmap points right (direction 0) with its pivot at `imageAnchor`; it is turned
//   about that pixel to the direction that its nonlinearity table gives for the shown value
//   (needle_direction.h) and placed with the pivot on `position`, sampled bilinearly in colour
//   and in coverage (the surround counting as uncovered) and blended over what lies below.
// - `needlePoint` is not used for drawing (inspect shows it); `needleSetting` is not used.
// - A slider's bitmap is drawn unturned with its top-left corner at `position` plus
//   (x value × xScale, y value × yScale), each product rounded to the nearest whole pixel, half
//   away from zero (std::round). A NaN product counts as 0; products beyond ±1000000 pixels are
//   held there, which puts the knob outside the picture.
// - Nothing is clipped but to the picture, which is the root bitmap's size.
#pragma once

#include <utility>
#include <vector>

#include "common/result.h"
#include "drawing/element_bitmap.h"
#include "drawing/frame.h"
#include "run/gauge_run.h"

namespace host {

/// The pixel of the background on which a slider's top-left corner lands for the two values.
gauge::PixelPoint sliderCorner(const gauge::SliderElement& slider, double xValue, double yValue);

/// Draws `bitmap` unturned with its top-left corner at (left, top), only the pixels of the
/// frame within `within`; the surround is not drawn.
void drawImage(Frame& frame, const ElementBitmap& bitmap, int left, int top, const Rect& within);

/// The pixels of a frame that a needle bitmap turned to `direction` about `anchor`, with the
/// anchor on `pivot`, may cover (not clipped to any frame).
Rect needleBounds(const ElementBitmap& bitmap, gauge::PixelPoint anchor, gauge::PixelPoint pivot,
                  double direction);

/// Draws a needle bitmap turned to `direction` (radians, counter-clockwise on the screen) about
/// its pixel `anchor`, which lands on pixel `pivot` of the frame; only the pixels within `within`.
void drawNeedle(Frame& frame, const ElementBitmap& bitmap, gauge::PixelPoint anchor,
                gauge::PixelPoint pivot, double direction, const Rect& within);

struct PictureOptions {
  bool background = true;  // false: leave the root out, only the moving elements
  const gauge::ElementHeader* onlyElement = nullptr;  // draw this moving element alone
};

/// A gauge's picture, the size of its root bitmap, kept from one draw to the next. Each
/// element is drawn from its bitmap where its record and shown values place it; a draw redraws
/// only where an element's bitmap or place changed (the pixels it covered and now covers),
/// every element over them in tree order, so the picture is always, pixel for pixel, the one a
/// first draw of the same state gives.
class GaugePicture {
 public:
  /// Brings the picture up to the run's installed images and latest shown values. Fails with
  /// the reason when the elements are not installed, a bitmap is missing or not drawable, or a
  /// moving element has shown no value yet; the picture is then left as it was.
  Result<void> draw(const GaugeRun& host, const PictureOptions& options = {});
  const Frame& frame() const { return frame_; }
  /// The picture itself, taken out of a GaugePicture that draws no more.
  Frame takeFrame() { return std::move(frame_); }
  /// The parts of the picture that the latest draw changed (the whole picture at the first;
  /// none when nothing changed). They may overlap.
  const std::vector<Rect>& changed() const { return changed_; }

 private:
  /// An element's bitmap, decoded from its image record. InstallElements makes the records and
  /// nothing changes them after, so the bitmap is decoded again only when the element's record
  /// is another one (the gauge installed its elements anew).
  struct Decoded {
    const ImageRecord* record = nullptr;  // what it was decoded from: the record, its
    const uint8_t* bytes = nullptr;       // bytes and their size, and its resource
    size_t size = 0;
    uint32_t resourceId = 0;
    unsigned serial = 0;  // which decode of this picture made it: a layer tells a new bitmap by it
    ElementBitmap bitmap;
  };
  /// One element as it is to be drawn.
  struct Layer {
    bool drawn = false;  // false: left out (by its flag or the options); the rest is unused
    bool needle = false;  // turned about `anchor` to `direction`; else drawn unturned
    unsigned bitmap = 0;  // the serial of the element's Decoded bitmap
    gauge::PixelPoint at{};  // the bitmap's top-left corner; a needle's: where its anchor lands
    gauge::PixelPoint anchor{};
    double direction = 0;
    Rect bounds;  // the pixels it may cover
    /// Whether the two draw the same pixels.
    bool drawsLike(const Layer& other) const;
  };
  /// Fills next_ from the run's records and shown values, decoding the bitmaps that changed.
  Result<void> plan(const GaugeRun& host, const PictureOptions& options);
  /// A needle's or slider's layer, at the values the latest refresh showed.
  Result<void> planMoving(const GaugeRun& host, size_t element, Layer& layer);
  /// The element's bitmap, decoded if its record is new, into bitmaps_ and the layer.
  Result<void> decode(const GaugeRun& host, size_t element, Layer& layer);
  /// Places a layer drawn unturned with its top-left corner at `corner`.
  void placeImage(size_t element, Layer& layer, gauge::PixelPoint corner);
  void drawLayer(const Layer& layer, const ElementBitmap& bitmap, const Rect& within);

  Frame frame_;
  std::vector<Decoded> bitmaps_;  // per element of the module, in tree order
  unsigned decodes_ = 0;
  std::vector<Layer> drawn_;  // per element, as last drawn
  std::vector<Layer> next_;  // the coming draw's plan; then swapped with drawn_
  std::vector<Rect> changed_;
};

/// Whether the bitmaps of the installed image records are what a draw needs: the record of
/// every element a draw with the default options draws names a bitmap the module has and that
/// decodes. Fails with the reason the draw gives ("k.throttle.gau: StaticImageElement[0]: the
/// module has no bitmap 4096"); succeeds when no elements are installed.
Result<void> checkInstalledImages(const GaugeRun& host);

/// The gauge's picture drawn once (a GaugePicture's first draw).
Result<Frame> drawGauge(const GaugeRun& host, const PictureOptions& options = {});

}  // namespace host
