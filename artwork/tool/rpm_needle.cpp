// The RPM gauge's needle, bitmap 4096, 130 x 21, pointing to the right: a dark grey tail through
// the pivot, a ring-shaped hub, and a cream pointer that narrows to a one-pixel tip. Around it the
// bitmap is black, palette entry 0.
#include "artwork.h"

namespace artwork {

namespace {

struct RpmNeedleLayout {
  int width;
  int height;
  Point pivot;  // imageAnchor, on the tail
  // Tail: whole rows from column 0.
  int tailFirstRow;
  int tailLastRow;
  int tailLastColumn;
  // Hub: an upright ring filling columns hubFirstColumn..hubLastColumn, rows hubFirstRow..hubLastRow.
  int hubFirstColumn;
  int hubLastColumn;
  int hubFirstRow;
  int hubLastRow;
  // Pointer: from pointerFirstColumn at the tail's thickness, through a waist, to the tip pixel.
  int pointerFirstColumn;
  double waistColumn;
  double waistHalfThickness;
  Point tip;
  Rgb tailColour;
  Rgb tailEdge;
  Rgb hubColour;
  Rgb hubHighlight;
  Rgb cream;
  Rgb upperShade;
  Rgb lowerShade;
  Rgb highlight;
};

constexpr RpmNeedleLayout kNeedle{
    .width = 130,
    .height = 21,
    .pivot = {10, 10},
    .tailFirstRow = 7,
    .tailLastRow = 13,
    .tailLastColumn = 70,
    .hubFirstColumn = 14,
    .hubLastColumn = 21,
    .hubFirstRow = 4,
    .hubLastRow = 16,
    .pointerFirstColumn = 71,
    .waistColumn = 112,
    .waistHalfThickness = 2.2,
    .tip = {129, 10},
    .tailColour = {62, 62, 64},
    .tailEdge = {34, 34, 36},
    .hubColour = {44, 44, 47},
    .hubHighlight = {170, 170, 172},
    .cream = {232, 221, 197},
    .upperShade = {197, 182, 151},
    .lowerShade = {182, 161, 120},
    .highlight = {255, 253, 241},
};

constexpr double kApexBeyondTip = 0.7;

Point HubCentre() {
  return {(kNeedle.hubFirstColumn + kNeedle.hubLastColumn) / 2.0, (kNeedle.hubFirstRow + kNeedle.hubLastRow) / 2.0};
}
// Half-widths half a pixel beyond the outermost pixel centres, so those centres fall inside.
double HubRadiusX() { return (kNeedle.hubLastColumn - kNeedle.hubFirstColumn) / 2.0 + 0.5; }
double HubRadiusY() { return (kNeedle.hubLastRow - kNeedle.hubFirstRow) / 2.0 + 0.5; }

void AddTail(cairo_t* cr) {
  cairo_rectangle(cr, -0.5, kNeedle.tailFirstRow - 0.5, kNeedle.tailLastColumn + 1.0,
                  kNeedle.tailLastRow - kNeedle.tailFirstRow + 1.0);
}

void AddPointer(cairo_t* cr) {
  const double centre = kNeedle.tip.y;
  const double half = (kNeedle.tailLastRow - kNeedle.tailFirstRow + 1) / 2.0;
  const double start = kNeedle.pointerFirstColumn - 0.5;
  cairo_move_to(cr, start, centre - half);
  cairo_line_to(cr, kNeedle.waistColumn, centre - kNeedle.waistHalfThickness);
  cairo_line_to(cr, kNeedle.tip.x + kApexBeyondTip, centre);
  cairo_line_to(cr, kNeedle.waistColumn, centre + kNeedle.waistHalfThickness);
  cairo_line_to(cr, start, centre + half);
  cairo_close_path(cr);
}

void AddHub(cairo_t* cr) { AddEllipse(cr, HubCentre(), HubRadiusX(), HubRadiusY()); }

void Draw(Canvas& canvas) {
  cairo_t* s = canvas.shape();
  AddTail(s);
  AddPointer(s);
  AddHub(s);
  cairo_fill(s);

  cairo_t* cr = canvas.paint();
  // Tail, darker along its edges.
  AddTail(cr);
  SetColour(cr, kNeedle.tailColour);
  cairo_fill(cr);
  SetColour(cr, kNeedle.tailEdge);
  cairo_rectangle(cr, -0.5, kNeedle.tailFirstRow - 0.5, kNeedle.tailLastColumn + 1.0, 1.0);
  cairo_rectangle(cr, -0.5, kNeedle.tailLastRow - 0.5, kNeedle.tailLastColumn + 1.0, 1.0);
  cairo_fill(cr);

  // Pointer: cream, the upper half shaded lighter, the lower half darker, a highlight line.
  AddPointer(cr);
  SetColour(cr, kNeedle.cream);
  FillSolid(cr);
  AddPointer(cr);
  cairo_save(cr);
  cairo_clip(cr);
  SetColour(cr, kNeedle.upperShade);
  cairo_rectangle(cr, kNeedle.pointerFirstColumn - 0.5, kNeedle.tailFirstRow - 0.5, kNeedle.width, 1.0);
  cairo_fill(cr);
  SetColour(cr, kNeedle.lowerShade);
  cairo_rectangle(cr, kNeedle.pointerFirstColumn - 0.5, kNeedle.tip.y + 1.5, kNeedle.width, 3.0);
  cairo_fill(cr);
  SetColour(cr, kNeedle.highlight);
  cairo_rectangle(cr, kNeedle.pointerFirstColumn - 0.5, kNeedle.tip.y - 1.5, kNeedle.width, 1.0);
  cairo_fill(cr);
  cairo_restore(cr);

  // Hub: a dark ring with a light rim catching the light at the upper left.
  AddHub(cr);
  SetColour(cr, kNeedle.hubColour);
  cairo_fill(cr);
  const Point c = HubCentre();
  cairo_save(cr);
  cairo_translate(cr, c.x, c.y);
  cairo_scale(cr, HubRadiusX() - 1.0, HubRadiusY() - 1.0);
  cairo_arc(cr, 0, 0, 1, 3.3, 5.6);
  cairo_restore(cr);
  cairo_set_line_width(cr, 1.1);
  SetColour(cr, kNeedle.hubHighlight);
  cairo_stroke(cr);
  AddEllipse(cr, c, HubRadiusX() - 2.2, HubRadiusY() - 2.6);
  SetColour(cr, kNeedle.tailEdge);
  cairo_fill(cr);
  AddEllipse(cr, {c.x - 0.6, c.y - 1.2}, 0.9, 1.3);
  SetColour(cr, kNeedle.hubHighlight, 0.8);
  cairo_fill(cr);
}

}  // namespace

const Artwork kRpmNeedle{
    .name = "rpm-needle",
    .width = kNeedle.width,
    .height = kNeedle.height,
    .surround = {0, 0, 0},
    .surroundRule = {},
    .draw = Draw,
};

}  // namespace artwork
