// Printed dial scales: an arc about a needle's pivot with radial marks at given values, coloured
// by bands, shared by the dial faces.
#pragma once

#include "canvas.h"

#include <span>

namespace artwork {

/// The direction of the mark for `value`: marks between two anchors are spaced evenly.
struct ScaleAnchor {
  double value;
  double degrees;
};

/// A mark that reaches further than its kind's usual length: the marks on which the needle's
/// nonlinearity table puts its points end where those points lie.
struct MarkReach {
  double value;
  double inner;
  double outer;
};

/// The colour of the marks and the arc for values from `from` (inclusive) up to `to`
/// (exclusive, or inclusive for the scale's last value).
struct ColourBand {
  double from;
  double to;
  Rgb colour;
};

struct DialScale {
  Point pivot;
  double first;  // value of the first mark
  double last;   // value of the last mark
  double step;   // value between marks
  std::span<const ScaleAnchor> anchors;  // ascending values
  double arcRadius;  // centre line of the arc; 0 for no arc
  double arcWidth;
  double majorEvery;  // marks at multiples of this are major
  double minorInner;
  double minorOuter;
  double majorInner;
  double majorOuter;
  double minorWidth;
  double majorWidth;
  std::span<const MarkReach> reaches;
  std::span<const double> omitted;  // values without a mark
  std::span<const ColourBand> bands;
};

/// Direction of a value's mark, in screen degrees (counter-clockwise).
double ScaleDegrees(const DialScale& scale, double value);

/// Draws arc and marks.
void DrawScale(cairo_t* cr, const DialScale& scale);

/// Outer end of a value's mark.
Point MarkOuterEnd(const DialScale& scale, double value);

}  // namespace artwork
