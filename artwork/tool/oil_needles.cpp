// The oil gauge's needles: bitmap 8192 (oil temperature, 110 x 11) and bitmap 8195 (oil and fuel
// pressure, 62 x 7). Both point to the right from a pivot near their left end; a cream bar of
// whole rows runs from column 0 and narrows to a tip of one pixel on the centre row. Around the
// needle the bitmap is the host's dark grey surround (27,27,27), palette entry 0.
#include "artwork.h"

namespace artwork {

namespace {

/// The pixel layout of a bar needle.
struct BarNeedle {
  int width;
  int height;
  Point pivot;        // turning point, on the centre row (imageAnchor)
  int firstBarRow;    // the bar's top row
  int lastBarRow;     // the bar's bottom row
  int lastBarColumn;  // last column at the full thickness; the point follows
  Point tip;          // the last pixel of the point (needlePoint)
  Rgb cream;
  Rgb shade;          // upper edge toward the tip
  Rgb rivet;          // the pivot pin
};

constexpr Rgb kNeedleSurround{27, 27, 27};

constexpr BarNeedle kOilTemperature{
    .width = 110,
    .height = 11,
    .pivot = {1, 5},
    .firstBarRow = 3,
    .lastBarRow = 7,
    .lastBarColumn = 103,
    .tip = {109, 5},
    .cream = {232, 221, 197},
    .shade = {197, 182, 151},
    .rivet = {182, 161, 120},
};

constexpr BarNeedle kPressure{
    .width = 62,
    .height = 7,
    .pivot = {4, 3},
    .firstBarRow = 2,
    .lastBarRow = 4,
    .lastBarColumn = 57,
    .tip = {61, 3},
    .cream = {232, 221, 197},
    .shade = {197, 182, 151},
    .rivet = {182, 161, 120},
};

// The point's apex lies this far beyond the tip pixel's centre: far enough that the tip pixel's
// centre is inside, close enough that its neighbours above and below are not.
constexpr double kApexBeyondTip = 0.75;

void AddNeedleOutline(cairo_t* cr, const BarNeedle& n) {
  const double top = n.firstBarRow - 0.5;
  const double bottom = n.lastBarRow + 0.5;
  const double shoulder = n.lastBarColumn + 0.5;
  cairo_move_to(cr, -0.5, top);
  cairo_line_to(cr, shoulder, top);
  cairo_line_to(cr, n.tip.x + kApexBeyondTip, n.tip.y);
  cairo_line_to(cr, shoulder, bottom);
  cairo_line_to(cr, -0.5, bottom);
  cairo_close_path(cr);
}

void DrawBarNeedle(Canvas& canvas, const BarNeedle& n) {
  AddNeedleOutline(canvas.shape(), n);
  cairo_fill(canvas.shape());

  cairo_t* cr = canvas.paint();
  AddNeedleOutline(cr, n);
  SetColour(cr, n.cream);
  FillSolid(cr);
  AddNeedleOutline(cr, n);
  cairo_clip(cr);

  // Upper edge: shaded more and more toward the tip, as if the bar were bevelled there.
  cairo_pattern_t* bevel = cairo_pattern_create_linear(n.pivot.x, 0, n.tip.x, 0);
  cairo_pattern_add_color_stop_rgba(bevel, 0.0, n.shade.r / 255.0, n.shade.g / 255.0, n.shade.b / 255.0, 0.0);
  cairo_pattern_add_color_stop_rgba(bevel, 0.55, n.shade.r / 255.0, n.shade.g / 255.0, n.shade.b / 255.0, 0.6);
  cairo_pattern_add_color_stop_rgba(bevel, 1.0, n.shade.r / 255.0, n.shade.g / 255.0, n.shade.b / 255.0, 1.0);
  cairo_set_source(cr, bevel);
  cairo_rectangle(cr, -0.5, n.firstBarRow - 0.5, n.width, 1.0);
  cairo_fill(cr);
  // The upper facet of the point.
  cairo_move_to(cr, n.lastBarColumn + 0.5, n.firstBarRow - 0.5);
  cairo_line_to(cr, n.tip.x + kApexBeyondTip, n.tip.y);
  cairo_line_to(cr, n.lastBarColumn + 0.5, n.tip.y);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_pattern_destroy(bevel);

  // The pivot pin.
  AddEllipse(cr, n.pivot, 1.3, 1.3);
  SetColour(cr, n.rivet, 0.8);
  cairo_fill(cr);
  cairo_reset_clip(cr);
}

}  // namespace

const Artwork kOilTemperatureNeedle{
    .name = "oil-temperature-needle",
    .width = kOilTemperature.width,
    .height = kOilTemperature.height,
    .surround = kNeedleSurround,
    .surroundRule = {},
    .draw = [](Canvas& c) { DrawBarNeedle(c, kOilTemperature); },
};

const Artwork kPressureNeedle{
    .name = "pressure-needle",
    .width = kPressure.width,
    .height = kPressure.height,
    .surround = kNeedleSurround,
    .surroundRule = {},
    .draw = [](Canvas& c) { DrawBarNeedle(c, kPressure); },
};

}  // namespace artwork
