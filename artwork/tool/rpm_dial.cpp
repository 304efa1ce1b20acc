// The RPM gauge's dial face, bitmap 255, 302 x 302: a scale every 100 revolutions per minute from
// 0 at the lower right, counter-clockwise over the top, to 3500 at the lower left, numerals in
// hundreds, the "RPM" legend, a green arc, a red bar and the maker's emblem. Around the face every
// pixel is black, palette entry 0.
#include "artwork.h"
#include "dial_scale.h"

#include <cmath>

namespace artwork {

namespace {

constexpr int kSize = 302;
constexpr Point kPivot{148, 153};

// ---- Face ----------------------------------------------------------------------------------

struct Face {
  Point centre;
  double radius;      // outer edge of the rim
  double rimWidth;
  Rgb rim;
  Rgb face;
};

constexpr Face kFace{
    .centre = {149.5, 153},
    .radius = 131,
    .rimWidth = 3,
    .rim = {6, 9, 21},
    .face = {14, 14, 14},
};

/// A pale crescent inside the rim: the face disc less a larger disc pushed away from it.
struct Crescent {
  double degrees;     // direction of its thickest part, about the face centre
  double thickness;   // at the thickest part
  double offset;      // how far the cutting disc's centre lies from the face centre
  Rgb colour;
};

constexpr Crescent kCrescents[] = {
    {.degrees = -22, .thickness = 30, .offset = 96, .colour = {96, 113, 132}},
    {.degrees = 202, .thickness = 30, .offset = 96, .colour = {96, 113, 132}},
};

/// A grey shape rising from the bottom edge of the face: bounded by the rim between two
/// directions and by a curve from the rim at `rimDegrees` through two control points to `foot`
/// on the bottom of the rim.
struct RisingShape {
  double rimDegrees;
  Point control1;
  Point control2;
  double footDegrees;
  Rgb colour;
  Rgb edge;
};

constexpr RisingShape kRisingShapes[] = {
    {.rimDegrees = 196, .control1 = {62, 178}, .control2 = {116, 196}, .footDegrees = 262,
     .colour = {74, 76, 80}, .edge = {128, 130, 134}},
    {.rimDegrees = -16, .control1 = {237, 178}, .control2 = {183, 196}, .footDegrees = 278,
     .colour = {74, 76, 80}, .edge = {128, 130, 134}},
};

// ---- Scale ---------------------------------------------------------------------------------

constexpr Rgb kMarkWhite{218, 218, 217};
constexpr Rgb kEndBar{246, 246, 244};

// The 500 to 3000 marks are evenly spaced between their anchors; below 500 and above 3000 the
// marks crowd closer. The 100 and 3500 marks lie halfway between the scale's even spacing and the
// direction of the needle's table point on them.
constexpr ScaleAnchor kAnchors[] = {
    {.value = 0, .degrees = -38.5},     {.value = 100, .degrees = -32.45},  {.value = 500, .degrees = -8.7},
    {.value = 1000, .degrees = 30.3},   {.value = 1500, .degrees = 68.55}, {.value = 2000, .degrees = 106.45},
    {.value = 2500, .degrees = 145.6},  {.value = 3000, .degrees = 187.4}, {.value = 3100, .degrees = 193.6},
    {.value = 3500, .degrees = 218.6},
};
// The marks on which the needle's table points lie end at those points.
constexpr MarkReach kReaches[] = {
    {.value = 100, .inner = 96, .outer = 117.6},   // table point (247,217), value 0
    {.value = 1000, .inner = 92, .outer = 120.3},  // table point (252,92)
    {.value = 1500, .inner = 92, .outer = 120.0},  // table point (192,41)
    {.value = 2000, .inner = 92, .outer = 118.6},  // table point (114,39)
    {.value = 2500, .inner = 92, .outer = 118.4},  // table point (50,86)
    {.value = 0, .inner = 105, .outer = 117.0},    // above the end bar
    {.value = 3500, .inner = 105, .outer = 115.6}, // above the end bar; table point (58,226)
};
constexpr double kOmitted[] = {2300};  // the red bar stands there
constexpr ColourBand kBands[] = {
    {.from = 0, .to = 3500, .colour = kMarkWhite},
};
constexpr DialScale kScale{
    .pivot = kPivot,
    .first = 0,
    .last = 3500,
    .step = 100,
    .anchors = kAnchors,
    .arcRadius = 0,
    .arcWidth = 0,
    .majorEvery = 500,
    .minorInner = 96,
    .minorOuter = 120,
    .majorInner = 92,
    .majorOuter = 120,
    .minorWidth = 2.0,
    .majorWidth = 3.2,
    .reaches = kReaches,
    .omitted = kOmitted,
    .bands = kBands,
};

/// The short bright bars at the ends of the scale.
struct EndBar {
  double value;
  double inner;
  double outer;
  double width;
};
constexpr EndBar kEndBars[] = {
    {.value = 0, .inner = 85, .outer = 105, .width = 4.5},
    {.value = 3500, .inner = 85, .outer = 105, .width = 4.5},
};

struct ArcBand {
  double inner;
  double outer;
  double fromDegrees;
  double toDegrees;
  Rgb colour;
};
constexpr ArcBand kArcs[] = {
    {.inner = 121, .outer = 126, .fromDegrees = 69.8, .toDegrees = 147, .colour = {67, 86, 35}},
    {.inner = 121, .outer = 126, .fromDegrees = 147, .toDegrees = 168, .colour = {92, 104, 84}},
};

struct RedBar {
  double degrees;
  double inner;
  double outer;
  double width;
  Rgb colour;
};
constexpr RedBar kRedBar{.degrees = 132, .inner = 80, .outer = 129, .width = 6, .colour = {126, 30, 30}};

// ---- Lettering and details ---------------------------------------------------------------

struct Label {
  const char* text;
  Point centre;
  double size;
  Rgb colour;
};

constexpr Label kNumerals[] = {
    {.text = "5", .centre = {222, 157}, .size = 17, .colour = {240, 240, 238}},
    {.text = "10", .centre = {202, 115}, .size = 17, .colour = {240, 240, 238}},
    {.text = "15", .centre = {170, 90}, .size = 17, .colour = {240, 240, 238}},
    {.text = "20", .centre = {122, 90}, .size = 17, .colour = {240, 240, 238}},
    {.text = "25", .centre = {96, 116}, .size = 17, .colour = {240, 240, 238}},
    {.text = "30", .centre = {86, 156}, .size = 17, .colour = {240, 240, 238}},
};

constexpr Label kLegend{.text = "RPM", .centre = {149, 122}, .size = 15, .colour = {196, 198, 200}};

struct Frame {
  Point topLeft;
  Point bottomRight;
  Rgb colour;
};
constexpr Frame kLegendFrame{.topLeft = {116, 108}, .bottomRight = {183, 133}, .colour = {58, 60, 64}};

struct Screw {
  Point centre;
  double radius;
  double slotDegrees;
};
constexpr Screw kScrews[] = {
    {.centre = {117, 153}, .radius = 4.5, .slotDegrees = 30},
    {.centre = {189, 153}, .radius = 4.5, .slotDegrees = -20},
};

struct HalfDisc {
  double left;
  double right;
  double top;
  double bottom;  // the flat side
  Rgb colour;
};
constexpr HalfDisc kHalfDisc{.left = 128, .right = 143, .top = 157, .bottom = 166, .colour = {19, 83, 19}};

// The maker's emblem, our own: a roundel with a "V", wings spread either side, inside the box.
struct Emblem {
  Point topLeft;
  Point bottomRight;
  double roundelRadius;
  Rgb white;
  Rgb lightGrey;
  Rgb grey;
  Rgb darkGrey;
};
constexpr Emblem kEmblem{
    .topLeft = {106, 168},
    .bottomRight = {197, 208},
    .roundelRadius = 13,
    .white = {236, 236, 234},
    .lightGrey = {176, 178, 180},
    .grey = {124, 126, 130},
    .darkGrey = {62, 64, 68},
};

/// One feather of a wing, as seen on the right wing: it leaves the roundel at `rootY` with
/// `rootHalf` thickness and ends in a point at `tip` (x relative to the emblem's centre line).
struct Feather {
  double rootY;
  double rootHalf;
  Point tip;
  double droop;  // how far the feather's middle sags below the straight line, pixels
};
constexpr Feather kFeathers[] = {
    {.rootY = 176.0, .rootHalf = 3.8, .tip = {45, 169.5}, .droop = -2.5},
    {.rootY = 183.0, .rootHalf = 3.5, .tip = {40, 179.5}, .droop = -1.5},
    {.rootY = 189.5, .rootHalf = 3.2, .tip = {33, 189.5}, .droop = -0.5},
    {.rootY = 195.5, .rootHalf = 3.0, .tip = {25, 199}, .droop = 0.5},
    {.rootY = 200.5, .rootHalf = 2.6, .tip = {17, 206}, .droop = 1.0},
};

// ---- Drawing -------------------------------------------------------------------------------

void AddFaceDisc(cairo_t* cr, double radius) { AddEllipse(cr, kFace.centre, radius, radius); }

void DrawCrescents(cairo_t* cr) {
  const double inner = kFace.radius - kFace.rimWidth;
  for (const Crescent& c : kCrescents) {
    const Point cut = Polar(kFace.centre, c.degrees + 180, c.offset);
    const double cutRadius = inner + c.offset - c.thickness;
    cairo_save(cr);
    AddFaceDisc(cr, inner);
    cairo_clip(cr);
    cairo_rectangle(cr, -1, -1, kSize + 2, kSize + 2);
    AddEllipse(cr, cut, cutRadius, cutRadius);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_pattern_t* p = cairo_pattern_create_radial(cut.x, cut.y, cutRadius, cut.x, cut.y, cutRadius + c.thickness);
    cairo_pattern_add_color_stop_rgb(p, 0.0, c.colour.r / 510.0, c.colour.g / 510.0, c.colour.b / 510.0);
    cairo_pattern_add_color_stop_rgb(p, 0.12, c.colour.r / 255.0, c.colour.g / 255.0, c.colour.b / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1.0, c.colour.r / 330.0, c.colour.g / 330.0, c.colour.b / 330.0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
  }
}

void AddRisingShape(cairo_t* cr, const RisingShape& s) {
  const double r = kFace.radius - kFace.rimWidth;
  const Point start = Polar(kFace.centre, s.rimDegrees, r);
  const Point foot = Polar(kFace.centre, s.footDegrees, r + 2);
  cairo_move_to(cr, start.x, start.y);
  cairo_curve_to(cr, s.control1.x, s.control1.y, s.control2.x, s.control2.y, foot.x, foot.y);
  cairo_line_to(cr, foot.x, kSize + 1);
  cairo_line_to(cr, start.x, kSize + 1);
  cairo_close_path(cr);
}

void DrawRisingShapes(cairo_t* cr) {
  cairo_save(cr);
  AddFaceDisc(cr, kFace.radius - kFace.rimWidth);
  cairo_clip(cr);
  for (const RisingShape& s : kRisingShapes) {
    AddRisingShape(cr, s);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 175, 0, 285);
    cairo_pattern_add_color_stop_rgb(p, 0.0, s.colour.r / 255.0, s.colour.g / 255.0, s.colour.b / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1.0, s.colour.r / 600.0, s.colour.g / 600.0, s.colour.b / 600.0);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    SetColour(cr, s.edge, 0.9);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void DrawEmblem(cairo_t* cr) {
  const Emblem& e = kEmblem;
  const Point c{(e.topLeft.x + e.bottomRight.x) / 2, (e.topLeft.y + e.bottomRight.y) / 2};
  const Rgb featherColours[] = {e.white, e.white, e.lightGrey, e.grey, e.darkGrey};
  static_assert(std::size(featherColours) == std::size(kFeathers));
  for (const double side : {-1.0, 1.0}) {
    for (size_t i = 0; i < std::size(kFeathers); ++i) {
      const Feather& f = kFeathers[i];
      const double rootX = c.x + side * (e.roundelRadius - 3);
      const double tipX = c.x + side * f.tip.x;
      const double midX = (rootX + tipX) / 2;
      const double midY = (f.rootY + f.tip.y) / 2 + f.droop;
      cairo_move_to(cr, rootX, f.rootY - f.rootHalf);
      cairo_curve_to(cr, midX, midY - f.rootHalf * 0.9, midX + side * 8, midY - 1.0, tipX, f.tip.y);
      cairo_curve_to(cr, midX + side * 6, midY + 1.2, midX, midY + f.rootHalf * 0.7, rootX, f.rootY + f.rootHalf);
      cairo_close_path(cr);
      SetColour(cr, featherColours[i]);
      cairo_fill_preserve(cr);
      SetColour(cr, {14, 14, 14});
      cairo_set_line_width(cr, 0.8);
      cairo_stroke(cr);
    }
  }
  // Roundel: a grey ring round a dark disc carrying the letter.
  AddEllipse(cr, c, e.roundelRadius, e.roundelRadius);
  SetColour(cr, e.lightGrey);
  cairo_fill(cr);
  AddEllipse(cr, c, e.roundelRadius - 2.2, e.roundelRadius - 2.2);
  SetColour(cr, {24, 26, 30});
  cairo_fill(cr);
  SetColour(cr, e.white);
  CentredText(cr, "V", 17, {c.x, c.y + 0.5});
}

void Draw(Canvas& canvas) {
  AddFaceDisc(canvas.shape(), kFace.radius);
  cairo_fill(canvas.shape());

  cairo_t* cr = canvas.paint();
  AddFaceDisc(cr, kFace.radius);
  SetColour(cr, kFace.rim);
  cairo_fill(cr);
  AddFaceDisc(cr, kFace.radius - kFace.rimWidth);
  SetColour(cr, kFace.face);
  cairo_fill(cr);

  DrawCrescents(cr);
  DrawRisingShapes(cr);

  for (const ArcBand& a : kArcs) {
    AddRingSector(cr, kPivot, a.inner, a.outer, a.fromDegrees, a.toDegrees);
    SetColour(cr, a.colour);
    cairo_fill(cr);
  }

  DrawScale(cr, kScale);
  for (const EndBar& b : kEndBars) {
    SetColour(cr, kEndBar);
    RadialMark(cr, kPivot, ScaleDegrees(kScale, b.value), b.inner, b.outer, b.width);
  }
  SetColour(cr, kRedBar.colour);
  RadialMark(cr, kPivot, kRedBar.degrees, kRedBar.inner, kRedBar.outer, kRedBar.width);

  for (const Label& l : kNumerals) {
    SetColour(cr, l.colour);
    CentredText(cr, l.text, l.size, l.centre);
  }
  cairo_rectangle(cr, kLegendFrame.topLeft.x, kLegendFrame.topLeft.y, kLegendFrame.bottomRight.x - kLegendFrame.topLeft.x,
                  kLegendFrame.bottomRight.y - kLegendFrame.topLeft.y);
  SetColour(cr, kLegendFrame.colour);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  SetColour(cr, kLegend.colour);
  CentredText(cr, kLegend.text, kLegend.size, kLegend.centre);

  for (const Screw& s : kScrews) {
    AddEllipse(cr, s.centre, s.radius, s.radius);
    SetColour(cr, {46, 47, 50});
    cairo_fill(cr);
    AddEllipse(cr, {s.centre.x - 0.6, s.centre.y - 0.6}, s.radius - 1.2, s.radius - 1.2);
    SetColour(cr, {70, 72, 76});
    cairo_fill(cr);
    SetColour(cr, {18, 18, 20});
    RadialMark(cr, s.centre, s.slotDegrees, -s.radius + 1, s.radius - 1, 1.3);
  }

  const HalfDisc& h = kHalfDisc;
  cairo_save(cr);
  cairo_translate(cr, (h.left + h.right) / 2, h.bottom + 0.5);
  cairo_scale(cr, (h.right - h.left) / 2 + 0.5, h.bottom + 0.5 - (h.top - 0.5));
  cairo_arc(cr, 0, 0, 1, 3.14159265358979, 2 * 3.14159265358979);
  cairo_close_path(cr);
  cairo_restore(cr);
  SetColour(cr, h.colour);
  cairo_fill(cr);

  DrawEmblem(cr);
}

}  // namespace

const Artwork kRpmDial{
    .name = "rpm-dial",
    .width = kSize,
    .height = kSize,
    .surround = {0, 0, 0},
    .surroundRule = {},
    .draw = Draw,
};

}  // namespace artwork
