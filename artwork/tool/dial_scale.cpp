/*
 * Maps dial values to directions by linear interpolation between anchors, and draws the scale from
 * that mapping. DrawScale paints the coloured arc first and the marks over it; MarkOuterEnd finds
 * a mark's tip by the same choice of special reach, major or minor length. Values are compared
 * within 1e-9, since mark values are computed in floating point.
 */
#include "dial_scale.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace artwork {

namespace {

bool SameValue(double a, double b) { return std::abs(a - b) < 1e-9; }

const MarkReach* FindReach(const DialScale& s, double value) {
  for (const MarkReach& r : s.reaches) {
    if (SameValue(r.value, value)) return &r;
  }
  return nullptr;
}

bool IsMajor(const DialScale& s, double value) {
  const double q = value / s.majorEvery;
  // Multiples count from zero, not from the scale's first value: with majorEvery 20, a scale from
  // 10 in steps of 10 has its first major mark at 20.
  return SameValue(q, std::round(q));
}

const ColourBand& BandOf(const DialScale& s, double value) {
  for (const ColourBand& b : s.bands) {
    // A shared boundary goes to the upper band: with 0 to 60 and 60 to 100, the value 60 takes the
    // second.
    if (value >= b.from - 1e-9 && (value < b.to - 1e-9 || (SameValue(value, s.last) && SameValue(b.to, s.last)))) return b;
  }
  throw std::logic_error("scale value outside every colour band");
}

}  // namespace

double ScaleDegrees(const DialScale& s, double value) {
  const auto& a = s.anchors;
  for (size_t i = 0; i + 1 < a.size(); ++i) {
    // The last segment takes every remaining value, so values past the last anchor are
    // extrapolated. Between (0, 200) and (100, 0), value 25 gives t = 0.25 and 150 degrees.
    if (value <= a[i + 1].value + 1e-9 || i + 2 == a.size()) {
      const double t = (value - a[i].value) / (a[i + 1].value - a[i].value);
      return a[i].degrees + t * (a[i + 1].degrees - a[i].degrees);
    }
  }
  return a.front().degrees;
}

Point MarkOuterEnd(const DialScale& s, double value) {
  const MarkReach* reach = FindReach(s, value);
  const double outer = reach ? reach->outer : IsMajor(s, value) ? s.majorOuter : s.minorOuter;
  return Polar(s.pivot, ScaleDegrees(s, value), outer);
}

void DrawScale(cairo_t* cr, const DialScale& s) {
  if (s.arcRadius > 0) {
    for (const ColourBand& b : s.bands) {
      const double from = ScaleDegrees(s, std::max(b.from, s.first));
      const double to = ScaleDegrees(s, std::min(b.to, s.last));
      SetColour(cr, b.colour);
      cairo_new_path(cr);
      // Degrees may fall as values rise, but the sector runs counter-clockwise, so the smaller
      // angle goes first.
      AddRingSector(cr, s.pivot, s.arcRadius - s.arcWidth / 2, s.arcRadius + s.arcWidth / 2,
                    std::min(from, to), std::max(from, to));
      cairo_fill(cr);
    }
  }
  const int count = static_cast<int>(std::lround((s.last - s.first) / s.step));
  for (int i = 0; i <= count; ++i) {
    const double value = s.first + i * s.step;
    if (std::any_of(s.omitted.begin(), s.omitted.end(), [&](double v) { return SameValue(v, value); })) continue;
    const bool major = IsMajor(s, value);
    const MarkReach* reach = FindReach(s, value);
    const double inner = reach ? reach->inner : major ? s.majorInner : s.minorInner;
    const double outer = reach ? reach->outer : major ? s.majorOuter : s.minorOuter;
    const ColourBand& band = BandOf(s, value);
    SetColour(cr, band.colour);
    RadialMark(cr, s.pivot, ScaleDegrees(s, value), inner, outer, major ? s.majorWidth : s.minorWidth);
  }
}

}  // namespace artwork
