// The oil gauge's dial face, bitmap 4096, 302 x 302: oil temperature on a scale across the upper
// half, oil pressure on a sub-dial at the lower left, fuel pressure on one at the lower right.
// The face is dark; the glass over it reflects a window, which lights the right part of the face
// blue-grey and fades out smoothly toward the middle. Around the face every pixel is black,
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
  Rgb colour;
  double rimShadeFrom;  // radius where the darkening toward the rim starts
};

constexpr Face kFace{
    .centre = {154, 152},
    .radius = 127,
    .colour = {16, 16, 16},
    .rimShadeFrom = 96,
};

// ---- Glass ---------------------------------------------------------------------------------

// The reflection on the glass: light added over the face and all that is printed on it (screen
// blending: white stays white, the dark face turns blue-grey), strongest at the right and fading
// to nothing across a broad band about a gently bowed curve, x = fadeX + fadeBulge *
// sin(pi * (y - top) / (bottom - top)), then darkened toward the rim as the face is. A sheen,
// brighter, lies toward the upper right. Each strength is a smooth function of the place, so the
// reflection has no edge anywhere.
struct Reflection {
  Rgb colour;          // what full strength adds: the dark face becomes about (95, 113, 122)
  double fadeX;
  double fadeBulge;
  double fadeWidth;    // pixels across which the strength goes from none to full
  Rgb sheen;
  Point sheenCentre;
  double sheenRadius;  // the sheen's strength falls as a Gaussian of this deviation
  double sheenStrength;
};

constexpr Reflection kGlass{
    .colour = {84, 104, 114},
    .fadeX = 150,
    .fadeBulge = 12,
    .fadeWidth = 140,
    .sheen = {110, 122, 128},
    .sheenCentre = {205, 95},
    .sheenRadius = 42,
    .sheenStrength = 0.5,
};

// ---- Scales --------------------------------------------------------------------------------

constexpr Rgb kWhite{238, 238, 234};
constexpr Rgb kLightGrey{214, 218, 222};
constexpr Rgb kGreen{8, 115, 8};
constexpr Rgb kRed{198, 0, 0};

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
    {.from = 0, .to = 40, .colour = kWhite},
    {.from = 40, .to = 84, .colour = kGreen},
    {.from = 84, .to = 100, .colour = kRed},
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
    {.from = 0, .to = 50, .colour = kWhite},
    {.from = 50, .to = 91, .colour = kGreen},
    {.from = 91, .to = 100, .colour = kRed},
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
    {.from = 0, .to = 10, .colour = kLightGrey},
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

double SmoothStep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

/// How much of the face's darkening toward the rim a pixel gets, 0 to 1.
double RimShade(int x, int y) {
  const double r = std::hypot(x - kFace.centre.x, y - kFace.centre.y);
  return std::pow(SmoothStep(kFace.rimShadeFrom, kFace.radius + 0.5, r), 1.3);
}

Rgb FacePixel(Noise& noise, int x, int y) {
  const Rgb c = Mix(kFace.colour, {0, 0, 0}, RimShade(x, y));
  const double n = 1.5 * noise.next();
  const auto ch = [&](uint8_t v) { return static_cast<uint8_t>(std::clamp(std::lround(v + n), 1L, 255L)); };
  return {ch(c.r), ch(c.g), ch(c.b)};
}

/// What the glass adds at a pixel, its strength already applied (the source of a screen blend).
Rgb GlassPixel(int x, int y) {
  const double top = kFace.centre.y - kFace.radius;
  const double t = std::clamp((y - top) / (2 * kFace.radius), 0.0, 1.0);
  const double fadeX = kGlass.fadeX + kGlass.fadeBulge * std::sin(3.14159265358979 * t);
  const double band = SmoothStep(-kGlass.fadeWidth / 2, kGlass.fadeWidth / 2, x - fadeX);
  const double sx = x - kGlass.sheenCentre.x, sy = y - kGlass.sheenCentre.y;
  const double sheen = kGlass.sheenStrength * band *
                       std::exp(-(sx * sx + sy * sy) / (2 * kGlass.sheenRadius * kGlass.sheenRadius));
  const Rgb light = Mix(Mix({0, 0, 0}, kGlass.colour, band), kGlass.sheen, sheen);
  return Mix(light, {0, 0, 0}, RimShade(x, y));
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

  for (const DialScale* s : {&kTemperature, &kOilPressure, &kFuelPressure}) DrawScale(cr, *s);
  for (const Label& l : kLabels) {
    SetColour(cr, l.colour);
    CentredText(cr, l.text, l.size, l.centre);
  }

  // The glass over all of it.
  const Texture glass(kSize, kSize, GlassPixel);
  cairo_save(cr);
  AddEllipse(cr, kFace.centre, kFace.radius, kFace.radius);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SCREEN);
  glass.use(cr);
  cairo_paint(cr);
  cairo_restore(cr);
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
