// The oil gauge's dial face, bitmap 4096, 302 x 302: oil temperature on a scale across the upper
// half, oil pressure on a sub-dial at the lower left, fuel pressure on one at the lower right.
// The face is dark at the left and blue-grey at the right; around it every pixel is black,
// palette entry 0.
#include "artwork.h"
#include "dial_scale.h"

#include <algorithm>
#include <cmath>

namespace artwork {

namespace {

constexpr int kSize = 302;

// ---- Face ----------------------------------------------------------------------------------

struct Face {
  Point centre;
  double radius;
  Rgb dark;    // left part
  Rgb light;   // right part
  Rgb streak;  // the paler grey along the parting curve
  // The parting curve: x = partingX + partingBulge * sin(pi * (y - top) / (bottom - top)).
  double partingX;
  double partingBulge;
  double softness;       // half-width of the blend across the curve, pixels
  double rimShadeFrom;   // radius where the darkening toward the rim starts
};

constexpr Face kFace{
    .centre = {154, 152},
    .radius = 127,
    .dark = {16, 16, 16},
    .light = {82, 99, 107},
    .streak = {132, 140, 146},
    .partingX = 152,
    .partingBulge = 12,
    .softness = 9,
    .rimShadeFrom = 96,
};

// ---- Scales --------------------------------------------------------------------------------

constexpr Rgb kWhite{238, 238, 234};
constexpr Rgb kLightGrey{214, 218, 222};
constexpr Rgb kGreen{8, 115, 8};
constexpr Rgb kLightGreen{82, 148, 107};
constexpr Rgb kRed{198, 0, 0};
constexpr Rgb kLightRed{173, 90, 99};

// Oil temperature, about (151,151): 0 on the left, 100 on the right, over the top. The anchors are
// the directions of the marks at which the needle's table points lie, except the 0 mark: it stands
// near the scale's 179 degrees, a little above its table point (29,151), which stays within 2
// pixels of the mark's end.
constexpr ScaleAnchor kTemperatureAnchors[] = {
    {.value = 0, .degrees = 179.2},   {.value = 20, .degrees = 142.2}, {.value = 35, .degrees = 116.6},
    {.value = 45, .degrees = 99.6},   {.value = 50, .degrees = 91.2},  {.value = 60, .degrees = 74.2},
    {.value = 65, .degrees = 66.1},   {.value = 80, .degrees = 38.1},  {.value = 90, .degrees = 20.7},
    {.value = 100, .degrees = 0.0},
};
constexpr MarkReach kTemperatureReaches[] = {
    {.value = 20, .inner = 105, .outer = 123.5},  // table point (53,75)
    {.value = 35, .inner = 105, .outer = 120.0},  // table point (97,43)
    {.value = 45, .inner = 105, .outer = 119.0},  // table point (131,33)
    {.value = 50, .inner = 105, .outer = 124.3},  // table point (148,26)
    {.value = 60, .inner = 105, .outer = 124.0},  // table point (185,31)
    {.value = 65, .inner = 105, .outer = 125.0},  // table point (202,36)
};
constexpr ColourBand kTemperatureBands[] = {
    {.from = 0, .to = 40, .dark = kWhite, .light = kWhite},
    {.from = 40, .to = 84, .dark = kGreen, .light = kLightGreen},
    {.from = 84, .to = 100, .dark = kRed, .light = kLightRed},
};
constexpr DialScale kTemperature{
    .pivot = {151, 151},
    .first = 0,
    .last = 100,
    .step = 5,
    .anchors = kTemperatureAnchors,
    .arcRadius = 106,
    .arcWidth = 3,
    .majorEvery = 10,
    .minorInner = 105,
    .minorOuter = 117,
    .majorInner = 105,
    .majorOuter = 122,
    .minorWidth = 2.0,
    .majorWidth = 2.6,
    .reaches = kTemperatureReaches,
    .omitted = {},
    .bands = kTemperatureBands,
};

// Oil pressure, about (128,205): 0 straight down, clockwise over the left, 100 straight up.
constexpr ScaleAnchor kOilPressureAnchors[] = {
    {.value = 0, .degrees = -90.0},    {.value = 25, .degrees = -135.7}, {.value = 50, .degrees = -180.9},
    {.value = 75, .degrees = -226.9},  {.value = 100, .degrees = -270.0},
};
constexpr MarkReach kOilPressureReaches[] = {
    {.value = 0, .inner = 50, .outer = 62.6},    // table point (128,268)
    {.value = 25, .inner = 50, .outer = 63.2},   // table point (82,249)
    {.value = 50, .inner = 50, .outer = 62.6},   // table point (65,204)
    {.value = 75, .inner = 50, .outer = 66.6},   // table point (82,156)
    {.value = 100, .inner = 50, .outer = 65.5},  // table point (128,139)
};
constexpr ColourBand kOilPressureBands[] = {
    {.from = 0, .to = 50, .dark = kWhite, .light = kWhite},
    {.from = 50, .to = 91, .dark = kGreen, .light = kLightGreen},
    {.from = 91, .to = 100, .dark = kRed, .light = kLightRed},
};
constexpr DialScale kOilPressure{
    .pivot = {128, 205},
    .first = 0,
    .last = 100,
    .step = 5,
    .anchors = kOilPressureAnchors,
    .arcRadius = 55,
    .arcWidth = 2,
    .majorEvery = 25,
    .minorInner = 54,
    .minorOuter = 61,
    .majorInner = 50,
    .majorOuter = 66,
    .minorWidth = 1.6,
    .majorWidth = 2.2,
    .reaches = kOilPressureReaches,
    .omitted = {},
    .bands = kOilPressureBands,
};

// Fuel pressure, about (173,205): 10 straight up (at the scale's 89 degrees, just right of its
// table point), clockwise over the right, 0 straight down.
constexpr ScaleAnchor kFuelPressureAnchors[] = {
    {.value = 0, .degrees = -90.0}, {.value = 3, .degrees = -32.0}, {.value = 5, .degrees = 1.9},
    {.value = 8, .degrees = 55.5},  {.value = 10, .degrees = 89.0},
};
constexpr MarkReach kFuelPressureReaches[] = {
    {.value = 0, .inner = 55, .outer = 58.6},   // table point (173,264)
    {.value = 3, .inner = 55, .outer = 60.6},   // table point (225,237)
    {.value = 5, .inner = 50, .outer = 62.6},   // table point (236,203)
    {.value = 8, .inner = 50, .outer = 64.0},
    {.value = 10, .inner = 50, .outer = 64.6},  // table point (173,140)
};
constexpr ColourBand kFuelPressureBands[] = {
    {.from = 0, .to = 10, .dark = kLightGrey, .light = kWhite},
};
constexpr DialScale kFuelPressure{
    .pivot = {173, 205},
    .first = 0,
    .last = 10,
    .step = 1,
    .anchors = kFuelPressureAnchors,
    .arcRadius = 56,
    .arcWidth = 2,
    .majorEvery = 100,  // the long marks are listed one by one among the reaches
    .minorInner = 55,
    .minorOuter = 60,
    .majorInner = 50,
    .majorOuter = 64,
    .minorWidth = 1.6,
    .majorWidth = 2.2,
    .reaches = kFuelPressureReaches,
    .omitted = {},
    .bands = kFuelPressureBands,
};

// ---- Lettering -----------------------------------------------------------------------------

struct Label {
  const char* text;
  Point centre;
  double size;
  Rgb colour;
};

constexpr Rgb kLegendGrey{198, 214, 231};

constexpr Label kLabels[] = {
    // Oil temperature numerals and legend.
    {.text = "0", .centre = {54, 150}, .size = 14, .colour = kWhite},
    {.text = "20", .centre = {80, 93}, .size = 14, .colour = kWhite},
    {.text = "40", .centre = {119, 64}, .size = 14, .colour = kWhite},
    {.text = "60", .centre = {180, 64}, .size = 14, .colour = kWhite},
    {.text = "80", .centre = {221, 92}, .size = 14, .colour = kWhite},
    {.text = "100", .centre = {237, 150}, .size = 14, .colour = kWhite},
    {.text = "OIL", .centre = {153, 83}, .size = 17, .colour = kLegendGrey},
    {.text = "TEMP C", .centre = {151, 111}, .size = 12, .colour = kLegendGrey},
    // Oil pressure sub-dial.
    {.text = "0", .centre = {128, 249}, .size = 10, .colour = kWhite},
    {.text = "25", .centre = {104, 233}, .size = 10, .colour = kWhite},
    {.text = "50", .centre = {88, 204}, .size = 10, .colour = kWhite},
    {.text = "75", .centre = {98, 180}, .size = 10, .colour = kWhite},
    {.text = "100", .centre = {128, 160}, .size = 10, .colour = kWhite},
    {.text = "OIL", .centre = {130, 186}, .size = 10, .colour = kWhite},
    // Fuel pressure sub-dial.
    {.text = "0", .centre = {174, 249}, .size = 10, .colour = kWhite},
    {.text = "5", .centre = {218, 204}, .size = 10, .colour = kWhite},
    {.text = "10", .centre = {172, 160}, .size = 10, .colour = kWhite},
    {.text = "FUEL", .centre = {189, 185}, .size = 10, .colour = kWhite},
    // The pressure unit, stacked between the sub-dials.
    {.text = "P", .centre = {151, 219}, .size = 12, .colour = kWhite},
    {.text = "S", .centre = {151, 242}, .size = 12, .colour = kWhite},
    {.text = "I", .centre = {151, 263}, .size = 12, .colour = kWhite},
};

// ---- Drawing -------------------------------------------------------------------------------

double PartingX(double y) {
  const double top = kFace.centre.y - kFace.radius;
  const double t = std::clamp((y - top) / (2 * kFace.radius), 0.0, 1.0);
  return kFace.partingX + kFace.partingBulge * std::sin(3.14159265358979 * t);
}

double SmoothStep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

Rgb FacePixel(Noise& noise, int x, int y) {
  const double d = x - PartingX(y);
  Rgb c = Mix(kFace.dark, kFace.light, SmoothStep(-kFace.softness, kFace.softness, d));
  c = Mix(c, kFace.streak, 0.55 * std::exp(-0.5 * (d - 1.5) * (d - 1.5) / 9.0));
  // A broad soft sheen toward the upper right, as on a photographed glass.
  const double sx = x - 205.0, sy = y - 95.0;
  c = Mix(c, {150, 165, 172}, 0.18 * std::exp(-(sx * sx + sy * sy) / (2 * 38.0 * 38.0)) * SmoothStep(-10, 10, d));
  const double r = std::hypot(x - kFace.centre.x, y - kFace.centre.y);
  const double rim = SmoothStep(kFace.rimShadeFrom, kFace.radius + 0.5, r);
  c = Mix(c, {0, 0, 0}, std::pow(rim, 1.3));
  const double n = 1.5 * noise.next();
  const auto ch = [&](uint8_t v) { return static_cast<uint8_t>(std::clamp(std::lround(v + n), 1L, 255L)); };
  return {ch(c.r), ch(c.g), ch(c.b)};
}

void AddLightPart(cairo_t* cr) {
  const double top = kFace.centre.y - kFace.radius - 2;
  const double bottom = kFace.centre.y + kFace.radius + 2;
  cairo_move_to(cr, PartingX(top), top);
  for (double y = top; y <= bottom; y += 2) cairo_line_to(cr, PartingX(y), y);
  cairo_line_to(cr, kSize + 1, bottom);
  cairo_line_to(cr, kSize + 1, top);
  cairo_close_path(cr);
}

void Draw(Canvas& canvas) {
  AddEllipse(canvas.shape(), kFace.centre, kFace.radius, kFace.radius);
  cairo_fill(canvas.shape());

  cairo_t* cr = canvas.paint();
  Noise noise(0x6f696c2e66616365);  // "oil.face"
  const Texture face(kSize, kSize, [&](int x, int y) { return FacePixel(noise, x, y); });
  AddEllipse(cr, kFace.centre, kFace.radius, kFace.radius);
  face.use(cr);
  cairo_fill(cr);

  for (const bool light : {false, true}) {
    cairo_save(cr);
    if (light) {
      AddLightPart(cr);
    } else {
      cairo_rectangle(cr, -1, -1, kSize + 2, kSize + 2);
      AddLightPart(cr);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    }
    cairo_clip(cr);
    for (const DialScale* s : {&kTemperature, &kOilPressure, &kFuelPressure}) DrawScale(cr, *s, light);
    cairo_restore(cr);
  }

  for (const Label& l : kLabels) {
    SetColour(cr, l.colour);
    CentredText(cr, l.text, l.size, l.centre);
  }
}

}  // namespace

const Artwork kOilDial{
    .name = "oil-dial",
    .width = kSize,
    .height = kSize,
    .surround = {0, 0, 0},
    .surroundRule = {},
    .draw = Draw,
};

}  // namespace artwork
