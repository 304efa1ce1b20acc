// The knobs, bitmap 8192 of each knob module: a filled disc touching all four edges of the bitmap,
// lit from above, black (palette entry 0) only in the four corners. The throttle knob is light
// warm grey with a fine matt noise; the mixture knob dark charcoal and smooth.
#include "artwork.h"

#include <algorithm>
#include <cmath>

namespace artwork {

namespace {

struct KnobDisc {
  int width;
  int height;
  Rgb top;         // the upper rows, away from the highlight
  Rgb bottom;      // the lowest row
  Rgb highlight;   // the brightest spot
  double highlightRow;     // rows below the top edge, on the vertical centre line
  double highlightSpreadX; // pixels
  double highlightSpreadY; // pixels
  double sideDarkening;    // fraction of brightness lost at the left and right edges
  double noise;            // amplitude of the per-pixel noise, in colour steps
  uint64_t noiseSeed;
};

constexpr KnobDisc kThrottle{
    .width = 54,
    .height = 53,
    .top = {204, 200, 183},
    .bottom = {90, 88, 82},
    .highlight = {247, 239, 231},
    .highlightRow = 7.5,
    .highlightSpreadX = 9.0,
    .highlightSpreadY = 4.5,
    .sideDarkening = 0.16,
    .noise = 7.0,
    .noiseSeed = 0x7468726f74746c65,  // "throttle"
};

constexpr KnobDisc kMixture{
    .width = 53,
    .height = 52,
    .top = {78, 78, 80},
    .bottom = {4, 4, 3},
    .highlight = {145, 145, 147},
    .highlightRow = 9.0,
    .highlightSpreadX = 10.0,
    .highlightSpreadY = 5.0,
    .sideDarkening = 0.30,
    .noise = 1.0,
    .noiseSeed = 0x6d6978747572650a,  // "mixture"
};

// The disc's ellipse reaches half a pixel beyond the outermost pixel centres, so that it touches
// every edge of the bitmap.
Point DiscCentre(const KnobDisc& k) { return {(k.width - 1) / 2.0, (k.height - 1) / 2.0}; }

Rgb Shade(const KnobDisc& k, Noise& noise, int x, int y) {
  const Point c = DiscCentre(k);
  const double t = y / (k.height - 1.0);
  Rgb base = Mix(k.top, k.bottom, t);
  const double dx = (x - c.x) / (k.width / 2.0);
  const double side = 1.0 - k.sideDarkening * dx * dx;
  const double hx = (x - c.x) / k.highlightSpreadX;
  const double hy = (y - k.highlightRow) / k.highlightSpreadY;
  const double glow = std::exp(-0.5 * (hx * hx + hy * hy));
  const Rgb lit = Mix(base, k.highlight, glow);
  const double n = k.noise * noise.next();
  const auto ch = [&](uint8_t v) { return v * side + n; };
  return Rgb{static_cast<uint8_t>(std::clamp(std::lround(ch(lit.r)), 1L, 255L)),
             static_cast<uint8_t>(std::clamp(std::lround(ch(lit.g)), 1L, 255L)),
             static_cast<uint8_t>(std::clamp(std::lround(ch(lit.b)), 1L, 255L))};
}

void DrawKnob(Canvas& canvas, const KnobDisc& k) {
  const Point c = DiscCentre(k);
  AddEllipse(canvas.shape(), c, k.width / 2.0, k.height / 2.0);
  cairo_fill(canvas.shape());

  Noise noise(k.noiseSeed);
  const Texture surface(k.width, k.height, [&](int x, int y) { return Shade(k, noise, x, y); });
  cairo_t* cr = canvas.paint();
  AddEllipse(cr, c, k.width / 2.0, k.height / 2.0);
  surface.use(cr);
  FillSolid(cr, 0.6);
}

}  // namespace

const Artwork kThrottleKnob{
    .name = "throttle-knob",
    .width = kThrottle.width,
    .height = kThrottle.height,
    .surround = {0, 0, 0},
    .surroundRule = {},
    .draw = [](Canvas& c) { DrawKnob(c, kThrottle); },
};

const Artwork kMixtureKnob{
    .name = "mixture-knob",
    .width = kMixture.width,
    .height = kMixture.height,
    .surround = {0, 0, 0},
    .surroundRule = {},
    .draw = [](Canvas& c) { DrawKnob(c, kMixture); },
};

}  // namespace artwork
