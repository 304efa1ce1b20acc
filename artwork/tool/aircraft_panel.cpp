// The background of the shipped aircraft panel (panels/sim/Aircraft/Trainer/Panel/panel.bmp): a
// light aircraft's instrument panel, 960 x 320 pixels, in painted grey metal under a dark glare
// shield, with a cut-out for each round gauge, a slot for each knob, placards and screws. The
// cut-outs lie where the panel's panel.cfg places the gauges (640 units across: 1.5 pixels a
// unit); the gauges are drawn over them.
#include "artwork.h"

#include <algorithm>
#include <cmath>

namespace artwork {

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 320;

struct Cutout {
  Point centre;
  double radius;
  const char* placard;  // under the cut-out
};

/// Under the tachometer and the oil gauge (each 130 units square at 40,40 and 190,40).
constexpr Cutout kDials[] = {
    {.centre = {157.5, 157.5}, .radius = 99, .placard = "ENGINE"},
    {.centre = {382.5, 157.5}, .radius = 99, .placard = "OIL"},
};

struct KnobSlot {
  Point bezel;  // the knob bezel's centre, in panel pixels
  const char* placard;
  Rgb placardColour;
};

/// Behind the throttle and mixture knobs (at 360,60 and 420,60 units, each at scale 1).
constexpr KnobSlot kKnobs[] = {
    {.bezel = {564, 104.5}, .placard = "THROTTLE", .placardColour = {235, 235, 230}},
    {.bezel = {654, 104.5}, .placard = "MIXTURE", .placardColour = {225, 70, 60}},
};

constexpr Point kScrews[] = {{18, 48}, {942, 48}, {18, 302}, {942, 302}, {480, 302}};
constexpr double kGlareShieldBottom = 34;
constexpr Rgb kPaint = {78, 82, 88};
constexpr Rgb kPaintLow = {58, 61, 66};
constexpr Rgb kShield = {26, 27, 29};

Rgb PanelPixel(Noise& noise, int x, int y) {
  const double t = std::clamp((y - kGlareShieldBottom) / (kHeight - kGlareShieldBottom), 0.0, 1.0);
  Rgb c = Mix(kPaint, kPaintLow, t);
  // The glare shield's shadow on the panel just below it.
  c = Mix(c, {0, 0, 0}, 0.45 * std::exp(-std::max(0.0, y - kGlareShieldBottom) / 10.0));
  const double n = 2.0 * noise.next() + 1.2 * std::sin(x * 0.9 + y * 0.13);
  const auto ch = [&](uint8_t v) { return static_cast<uint8_t>(std::clamp(std::lround(v + n), 1L, 255L)); };
  return {ch(c.r), ch(c.g), ch(c.b)};
}

void DrawGlareShield(cairo_t* cr) {
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, kWidth, 0);
  cairo_line_to(cr, kWidth, kGlareShieldBottom - 10);
  cairo_curve_to(cr, kWidth, kGlareShieldBottom, kWidth - 10, kGlareShieldBottom, kWidth - 20, kGlareShieldBottom);
  cairo_line_to(cr, 20, kGlareShieldBottom);
  cairo_curve_to(cr, 10, kGlareShieldBottom, 0, kGlareShieldBottom, 0, kGlareShieldBottom - 10);
  cairo_close_path(cr);
  SetColour(cr, kShield);
  cairo_fill(cr);
  // Its rolled edge catches the light.
  cairo_move_to(cr, 20, kGlareShieldBottom - 1.5);
  cairo_line_to(cr, kWidth - 20, kGlareShieldBottom - 1.5);
  SetColour(cr, {70, 72, 76});
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

void DrawCutout(cairo_t* cr, const Cutout& dial) {
  // A bevelled ring: lit from above, in shadow below.
  cairo_pattern_t* bevel = cairo_pattern_create_linear(0, dial.centre.y - dial.radius - 8, 0, dial.centre.y + dial.radius + 8);
  cairo_pattern_add_color_stop_rgb(bevel, 0, 0.55, 0.57, 0.6);
  cairo_pattern_add_color_stop_rgb(bevel, 1, 0.12, 0.12, 0.13);
  AddEllipse(cr, dial.centre, dial.radius + 7, dial.radius + 7);
  cairo_set_source(cr, bevel);
  cairo_fill(cr);
  cairo_pattern_destroy(bevel);
  AddEllipse(cr, dial.centre, dial.radius, dial.radius);
  SetColour(cr, {8, 8, 9});
  cairo_fill(cr);
  SetColour(cr, {215, 215, 205});
  cairo_set_font_face(cr, LabelFont());
  CentredText(cr, dial.placard, 13, {dial.centre.x, dial.centre.y + dial.radius + 22});
}

void DrawKnobSlot(cairo_t* cr, const KnobSlot& knob) {
  // A black plate behind the knob's travel, and its placard below.
  const double left = knob.bezel.x - 30, top = knob.bezel.y - 22;
  cairo_rectangle(cr, left, top, 62, 108);
  SetColour(cr, {16, 16, 18});
  cairo_fill(cr);
  cairo_rectangle(cr, left + 0.5, top + 0.5, 61, 107);
  SetColour(cr, {110, 112, 116});
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  SetColour(cr, knob.placardColour);
  CentredText(cr, knob.placard, 11, {knob.bezel.x + 1, top + 122});
}

void DrawScrew(cairo_t* cr, Point at) {
  AddEllipse(cr, at, 5, 5);
  SetColour(cr, {150, 152, 156});
  cairo_fill(cr);
  AddEllipse(cr, at, 5, 5);
  SetColour(cr, {40, 41, 44});
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_move_to(cr, at.x - 3.5, at.y + 1.5);
  cairo_line_to(cr, at.x + 3.5, at.y - 1.5);
  cairo_set_line_width(cr, 1.4);
  cairo_stroke(cr);
}

void DrawNameplate(cairo_t* cr) {
  const double left = 740, top = 96, width = 180, height = 58;
  cairo_rectangle(cr, left, top, width, height);
  SetColour(cr, {172, 150, 96});
  cairo_fill(cr);
  cairo_rectangle(cr, left + 3.5, top + 3.5, width - 7, height - 7);
  SetColour(cr, {60, 48, 24});
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  CentredText(cr, "VELK TRAINER", 15, {left + width / 2, top + 22});
  CentredText(cr, "NO SMOKING", 10, {left + width / 2, top + 42});
}

void Draw(Canvas& canvas) {
  cairo_rectangle(canvas.shape(), 0, 0, kWidth, kHeight);
  cairo_fill(canvas.shape());

  cairo_t* cr = canvas.paint();
  Noise noise(0x70616e656c2e3031);  // "panel.01"
  const Texture paint(kWidth, kHeight, [&](int x, int y) { return PanelPixel(noise, x, y); });
  cairo_rectangle(cr, 0, 0, kWidth, kHeight);
  paint.use(cr);
  cairo_fill(cr);
  DrawGlareShield(cr);
  cairo_set_font_face(cr, LabelFont());
  for (const Cutout& dial : kDials) DrawCutout(cr, dial);
  for (const KnobSlot& knob : kKnobs) DrawKnobSlot(cr, knob);
  for (const Point screw : kScrews) DrawScrew(cr, screw);
  DrawNameplate(cr);
}

}  // namespace

const Artwork kAircraftPanel{
    .name = "aircraft-panel",
    .width = kWidth,
    .height = kHeight,
    .surround = {0, 0, 0},
    .surroundRule = {},
    .draw = Draw,
};

}  // namespace artwork
