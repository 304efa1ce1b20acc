// The knob gauges' backgrounds, bitmap 4096 of each knob module: a round bezel in the upper left
// and the polished shaft that leaves its hole down and to the right, along the knob's travel.
// Everything else is black, palette entry 0, as are the few darkest pixels of the hole's and the
// shaft's shadows.
#include "artwork.h"

#include <cmath>
#include <numbers>

namespace artwork {

namespace {

/// A colour at a radius of the bezel, for its concentric rings.
struct RingStop {
  double radius;
  Rgb colour;
};

/// A colour across the shaft, from its left edge (0) to its right edge (1).
struct ShaftStop {
  double across;
  Rgb colour;
};

struct KnobBackground {
  int width;
  int height;
  Point bezelCentre;
  double bezelRadius;  // outer edge of the ring
  const RingStop* rings;
  int ringCount;
  // Shaft: from the bezel centre down to its end row, its axis leaning `lean` pixels to the right
  // per row (the knob's travel), `halfWidth` either side of the axis.
  Point shaftEnd;      // axis point on the last shaft row
  double lean;
  double halfWidth;
  const ShaftStop* across;
  int acrossCount;
  // Mixture only: the shaft's rounded end, an ellipse around shaftEnd with a reddish-brown rim.
  double endRadiusX;
  double endRadiusY;
  Rgb endRim;
  Rgb endRimDark;
  int darkestAsSurround;
};

constexpr RingStop kBezelRings[] = {
    {.radius = 0.0, .colour = {2, 2, 2}},
    {.radius = 4.5, .colour = {6, 6, 7}},
    {.radius = 8.0, .colour = {22, 22, 24}},
    {.radius = 9.0, .colour = {70, 70, 74}},
    {.radius = 10.5, .colour = {150, 150, 154}},
    {.radius = 12.0, .colour = {105, 105, 110}},
    {.radius = 13.5, .colour = {178, 178, 182}},
    {.radius = 15.0, .colour = {96, 96, 100}},
    {.radius = 16.4, .colour = {14, 14, 15}},
};

constexpr ShaftStop kShaftAcross[] = {
    {.across = 0.00, .colour = {70, 70, 72}},
    {.across = 0.12, .colour = {225, 225, 225}},
    {.across = 0.22, .colour = {255, 255, 255}},
    {.across = 0.34, .colour = {205, 205, 208}},
    {.across = 0.55, .colour = {138, 138, 142}},
    {.across = 0.80, .colour = {78, 78, 82}},
    {.across = 1.00, .colour = {34, 34, 36}},
};

constexpr KnobBackground kThrottle{
    .width = 60,
    .height = 92,
    .bezelCentre = {24, 14.5},
    .bezelRadius = 16.4,
    .rings = kBezelRings,
    .ringCount = static_cast<int>(std::size(kBezelRings)),
    .shaftEnd = {30, 42},
    .lean = 5.24288 / 24.576,
    .halfWidth = 5.45,
    .across = kShaftAcross,
    .acrossCount = static_cast<int>(std::size(kShaftAcross)),
    .endRadiusX = 0,
    .endRadiusY = 0,
    .endRim = {},
    .endRimDark = {},
    .darkestAsSurround = 6,
};

constexpr KnobBackground kMixture{
    .width = 63,
    .height = 83,
    .bezelCentre = {18, 14.5},
    .bezelRadius = 16.4,
    .rings = kBezelRings,
    .ringCount = static_cast<int>(std::size(kBezelRings)),
    .shaftEnd = {28, 40.5},
    .lean = 10.0 / 26.0,
    .halfWidth = 6.0,
    .across = kShaftAcross,
    .acrossCount = static_cast<int>(std::size(kShaftAcross)),
    .endRadiusX = 8.5,
    .endRadiusY = 3.0,
    .endRim = {57, 38, 33},
    .endRimDark = {23, 1, 1},
    .darkestAsSurround = 9,
};

void AddStop(cairo_pattern_t* p, double offset, Rgb c, double alpha = 1.0) {
  cairo_pattern_add_color_stop_rgba(p, offset, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

double AxisX(const KnobBackground& k, double y) { return k.shaftEnd.x + (y - k.shaftEnd.y) * k.lean; }

void AddShaftBody(cairo_t* cr, const KnobBackground& k) {
  // Square end half a pixel below the last row's centres, so that row is the last one covered.
  const double top = k.bezelCentre.y;
  const double bottom = k.shaftEnd.y + (k.endRadiusY > 0 ? 0.0 : 0.5);
  cairo_move_to(cr, AxisX(k, top) - k.halfWidth, top);
  cairo_line_to(cr, AxisX(k, top) + k.halfWidth, top);
  cairo_line_to(cr, AxisX(k, bottom) + k.halfWidth, bottom);
  cairo_line_to(cr, AxisX(k, bottom) - k.halfWidth, bottom);
  cairo_close_path(cr);
}

void Draw(Canvas& canvas, const KnobBackground& k) {
  cairo_t* s = canvas.shape();
  AddEllipse(s, k.bezelCentre, k.bezelRadius, k.bezelRadius);
  cairo_fill(s);
  AddShaftBody(s, k);
  cairo_fill(s);
  if (k.endRadiusY > 0) {
    AddEllipse(s, k.shaftEnd, k.endRadiusX, k.endRadiusY);
    cairo_fill(s);
  }

  cairo_t* cr = canvas.paint();
  // Bezel: concentric rings, then light from the upper left and shadow at the lower right.
  cairo_pattern_t* rings =
      cairo_pattern_create_radial(k.bezelCentre.x, k.bezelCentre.y, 0, k.bezelCentre.x, k.bezelCentre.y, k.bezelRadius);
  for (int i = 0; i < k.ringCount; ++i) AddStop(rings, k.rings[i].radius / k.bezelRadius, k.rings[i].colour);
  AddEllipse(cr, k.bezelCentre, k.bezelRadius, k.bezelRadius);
  cairo_set_source(cr, rings);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(rings);
  cairo_pattern_t* light = cairo_pattern_create_linear(k.bezelCentre.x - 12, k.bezelCentre.y - 12,
                                                       k.bezelCentre.x + 12, k.bezelCentre.y + 12);
  AddStop(light, 0.0, {255, 255, 255}, 0.18);
  AddStop(light, 0.5, {255, 255, 255}, 0.0);
  AddStop(light, 1.0, {0, 0, 0}, 0.30);
  cairo_set_source(cr, light);
  cairo_fill(cr);
  cairo_pattern_destroy(light);

  // Shadow of the shaft on the ring, to its right.
  cairo_save(cr);
  cairo_translate(cr, 2.0, 0.5);
  AddShaftBody(cr, k);
  cairo_restore(cr);
  SetColour(cr, {0, 0, 0}, 0.45);
  cairo_fill(cr);

  // Shaft: polished metal, bright stripe on the left, darkening to the right.
  const double midY = (k.bezelCentre.y + k.shaftEnd.y) / 2;
  const double nx = 1.0 / std::sqrt(1 + k.lean * k.lean);
  const double ny = -k.lean * nx;
  const Point left{AxisX(k, midY) - k.halfWidth * nx, midY - k.halfWidth * ny};
  const Point right{AxisX(k, midY) + k.halfWidth * nx, midY + k.halfWidth * ny};
  cairo_pattern_t* metal = cairo_pattern_create_linear(left.x, left.y, right.x, right.y);
  for (int i = 0; i < k.acrossCount; ++i) AddStop(metal, k.across[i].across, k.across[i].colour);
  AddShaftBody(cr, k);
  cairo_set_source(cr, metal);
  cairo_fill(cr);
  cairo_pattern_destroy(metal);
  // Where it leaves the hole the shaft lies in the hole's shadow.
  cairo_pattern_t* hole = cairo_pattern_create_linear(0, k.bezelCentre.y, 0, k.bezelCentre.y + 9);
  AddStop(hole, 0.0, {0, 0, 0}, 0.97);
  AddStop(hole, 0.6, {0, 0, 0}, 0.45);
  AddStop(hole, 1.0, {0, 0, 0}, 0.0);
  AddShaftBody(cr, k);
  cairo_set_source(cr, hole);
  cairo_fill(cr);
  cairo_pattern_destroy(hole);

  if (k.endRadiusY > 0) {
    AddEllipse(cr, k.shaftEnd, k.endRadiusX, k.endRadiusY);
    SetColour(cr, k.endRimDark);
    cairo_fill(cr);
    AddEllipse(cr, {k.shaftEnd.x, k.shaftEnd.y - 0.4}, k.endRadiusX - 1.3, k.endRadiusY - 1.0);
    SetColour(cr, k.endRim);
    cairo_fill(cr);
    AddEllipse(cr, {k.shaftEnd.x - 1.0, k.shaftEnd.y - 0.8}, k.endRadiusX - 4.0, k.endRadiusY - 2.0);
    SetColour(cr, {120, 96, 86}, 0.6);
    cairo_fill(cr);
  }
}

}  // namespace

const Artwork kThrottleBackground{
    .name = "throttle-background",
    .width = kThrottle.width,
    .height = kThrottle.height,
    .surround = {0, 0, 0},
    .surroundRule = {.darkestInsideAsSurround = kThrottle.darkestAsSurround},
    .draw = [](Canvas& c) { Draw(c, kThrottle); },
};

const Artwork kMixtureBackground{
    .name = "mixture-background",
    .width = kMixture.width,
    .height = kMixture.height,
    .surround = {0, 0, 0},
    .surroundRule = {.darkestInsideAsSurround = kMixture.darkestAsSurround},
    .draw = [](Canvas& c) { Draw(c, kMixture); },
};

}  // namespace artwork
