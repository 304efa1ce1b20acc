// Where a gauge stands on the panel and at what size, and how the points of the two pictures
// correspond: the gauge's picture is drawn at its root bitmap's size (picture pixels) and shown
// in a box of the panel (panel pixels), scaled from the one to the other on each axis.
//
// A panel pixel (x, y) of the box stands for the picture point at its centre,
// ((x − left + ½) × pictureWidth / width, (y − top + ½) × pictureHeight / height), and a mouse
// call gets the picture pixel that holds that point (each coordinate rounded down). Unscaled,
// that is the pixel (x − left, y − top). Shrunk to half, a panel pixel covers 2 × 2 picture
// pixels and stands for the lower right one of them; doubled, each picture pixel covers a
// 2 × 2 block, and every pixel of the block stands for it.
#pragma once

#include "drawing/frame.h"
#include "gauge_abi.h"

namespace host {

struct GaugeBox {
  int left = 0, top = 0;  // the top-left corner on the panel
  int width = 0, height = 0;  // the size on the panel
  int pictureWidth = 0, pictureHeight = 0;  // the gauge's picture, in its bitmap's pixels

  /// Whether the picture is shown at another size than its own (on either axis).
  bool scaled() const { return width != pictureWidth || height != pictureHeight; }
  Rect area() const { return {.left = left, .top = top, .width = width, .height = height}; }
  /// The panel pixels whose pictures read any pixel of `part` (in picture pixels): `part`
  /// scaled into the box, rounded outward, on the panel.
  Rect toPanel(const Rect& part) const;
  /// The same, relative to the box's top-left corner.
  Rect toBox(const Rect& part) const;
  /// The picture pixel that a panel pixel stands for (see above); a point outside the box maps
  /// outside the picture the same way, so a drag past a mouse area's edge keeps its distance.
  gauge::PixelPoint toPicture(gauge::PixelPoint point) const;
};

/// The box of a gauge at (left, top) on the panel, `width` × `height` panel pixels, whose
/// picture is pictureWidth × pictureHeight. `width` 0: the picture's own size, unscaled;
/// `height` 0 with a width: the picture's shape kept, width × pictureHeight / pictureWidth
/// rounded to the nearest pixel (half up), at least 1 (the width itself without a picture).
GaugeBox gaugeBox(int left, int top, int width, int height, int pictureWidth, int pictureHeight);

}  // namespace host
