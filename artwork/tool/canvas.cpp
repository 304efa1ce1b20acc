/*
 * Keeps two cairo layers of equal size for one bitmap, colour and shape, and provides the drawing
 * helpers that work on either one's context. Both contexts are shifted by half a pixel so that
 * whole numbers mean pixel centres, and the texture source and the helpers' coordinates depend on
 * that shift. Angles are in degrees, counter-clockwise on the screen, and are converted to cairo's
 * clockwise radians here. Pixels are read back directly from surface memory once drawing is done.
 * Failures to create surfaces or load the font are thrown as exceptions.
 */
#include "canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <string>

namespace artwork {

namespace {

constexpr const char* kLabelFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Clamps after rounding, so a mix with t outside 0..1 saturates and doesn't wrap around.
uint8_t Channel(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

void Check(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string(what) + ": " + cairo_status_to_string(status));
  }
}

// Pixel centres at whole numbers: pixel (x, y) covers [x - 0.5, x + 0.5) x [y - 0.5, y + 0.5).
void UsePixelCentres(cairo_t* cr) { cairo_translate(cr, 0.5, 0.5); }

}  // namespace

Point Polar(Point pivot, double degrees, double radius) {
  return {pivot.x + radius * std::cos(Radians(degrees)), pivot.y - radius * std::sin(Radians(degrees))};
}

// The channel differences are ints and may be negative. Halfway between 0 and 255 gives 127.5,
// which rounds to 128.
Rgb Mix(Rgb a, Rgb b, double t) {
  return {Channel(a.r + (b.r - a.r) * t), Channel(a.g + (b.g - a.g) * t), Channel(a.b + (b.b - a.b) * t)};
}

Canvas::Canvas(int width, int height, Rgb surround)
    : width_(width), height_(height), surround_(surround) {
  paintSurface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  shapeSurface_ = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  Check(cairo_surface_status(paintSurface_), "colour layer");
  Check(cairo_surface_status(shapeSurface_), "shape layer");
  paint_ = cairo_create(paintSurface_);
  shape_ = cairo_create(shapeSurface_);
  SetColour(paint_, surround);
  cairo_paint(paint_);
  // Empties the shape layer to alpha 0, then returns to normal drawing with an opaque source. With
  // anti-aliasing off, a filled pixel is either fully in or fully out.
  cairo_set_operator(shape_, CAIRO_OPERATOR_CLEAR);
  cairo_paint(shape_);
  cairo_set_operator(shape_, CAIRO_OPERATOR_OVER);
  cairo_set_antialias(shape_, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgba(shape_, 0, 0, 0, 1);
  cairo_set_antialias(paint_, CAIRO_ANTIALIAS_GRAY);
  // Both layers get the same shift, so equal coordinates reach the same pixels in each.
  UsePixelCentres(paint_);
  UsePixelCentres(shape_);
}

Canvas::~Canvas() {
  cairo_destroy(paint_);
  cairo_destroy(shape_);
  cairo_surface_destroy(paintSurface_);
  cairo_surface_destroy(shapeSurface_);
}

Rgb Canvas::colour(int x, int y) const {
  // Makes cairo finish pending drawing before its memory is read directly.
  cairo_surface_flush(paintSurface_);
  const unsigned char* row =
      cairo_image_surface_get_data(paintSurface_) + y * cairo_image_surface_get_stride(paintSurface_);
  uint32_t v;
  // An RGB24 pixel is one 32-bit word in the machine's byte order with red in bits 16-23. Copying
  // the whole word and shifting works on either byte order.
  std::copy_n(row + 4 * x, 4, reinterpret_cast<unsigned char*>(&v));
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

bool Canvas::inside(int x, int y) const {
  cairo_surface_flush(shapeSurface_);
  const unsigned char* row =
      cairo_image_surface_get_data(shapeSurface_) + y * cairo_image_surface_get_stride(shapeSurface_);
  return row[x] >= 128;
}

// Calls `pixel` once per pixel, row by row from the top left. A callback that draws from a Noise
// stream therefore depends on this order for the same picture.
Texture::Texture(int width, int height, const std::function<Rgb(int x, int y)>& pixel) {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  Check(cairo_surface_status(surface_), "texture");
  cairo_surface_flush(surface_);
  unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      const uint32_t v = (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
      std::copy_n(reinterpret_cast<const unsigned char*>(&v), 4, data + y * stride + 4 * x);
    }
  }
  // Tells cairo that the memory was changed directly, so that it doesn't use stale contents.
  cairo_surface_mark_dirty(surface_);
}

Texture::~Texture() { cairo_surface_destroy(surface_); }

void Texture::use(cairo_t* cr) const {
  // The offset cancels the canvas shift of 0.5, putting texel (0,0) exactly on pixel (0,0).
  // Nearest filtering then copies the colours unblended.
  cairo_set_source_surface(cr, surface_, -0.5, -0.5);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
}

void SetColour(cairo_t* cr, Rgb colour, double alpha) {
  cairo_set_source_rgba(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, alpha);
}

// Save and restore protect the line settings but not the path: a path already begun on `cr` would
// be stroked and cleared as well.
void RadialMark(cairo_t* cr, Point pivot, double degrees, double inner, double outer, double width) {
  const Point a = Polar(pivot, degrees, inner);
  const Point b = Polar(pivot, degrees, outer);
  cairo_save(cr);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr, a.x, a.y);
  cairo_line_to(cr, b.x, b.y);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void AddRingSector(cairo_t* cr, Point pivot, double inner, double outer, double from, double to) {
  // Screen angles run counter-clockwise with y down, so they are cairo angles negated.
  cairo_new_sub_path(cr);
  // Runs along the outer arc from `from` to `to` and back along the inner one, so closing joins
  // the two ends into a band. The new sub-path prevents a line from an earlier point.
  cairo_arc_negative(cr, pivot.x, pivot.y, outer, -Radians(from), -Radians(to));
  cairo_arc(cr, pivot.x, pivot.y, inner, -Radians(to), -Radians(from));
  cairo_close_path(cr);
}

// Half the stroke falls outside the outline, 0.4 pixels for a spread of 0.8. The fill has to
// preserve the path for the stroke, which then clears it.
void FillSolid(cairo_t* cr, double spread) {
  cairo_save(cr);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, spread);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void AddEllipse(cairo_t* cr, Point centre, double radiusX, double radiusY) {
  cairo_save(cr);
  cairo_translate(cr, centre.x, centre.y);
  // The scaling applies while the unit circle is added and is undone before any stroke, so the pen
  // keeps an even width. Neither radius may be zero, since cairo rejects such a matrix.
  cairo_scale(cr, radiusX, radiusY);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_close_path(cr);
  cairo_restore(cr);
}

cairo_font_face_t* LabelFont() {
  // Loaded on the first call and shared afterwards. If loading throws, the static stays unset and
  // the next call tries again. The FreeType face is kept open because the cairo face refers to it.
  static cairo_font_face_t* face = [] {
    if (!std::filesystem::exists(kLabelFontPath)) {
      throw std::runtime_error(std::string("label font not found: ") + kLabelFontPath +
                               " (Debian package fonts-dejavu-core)");
    }
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType did not start");
    FT_Face ftFace;
    if (FT_New_Face(library, kLabelFontPath, 0, &ftFace) != 0) {
      throw std::runtime_error(std::string("label font unreadable: ") + kLabelFontPath);
    }
    cairo_font_face_t* f = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    Check(cairo_font_face_status(f), "label font");
    return f;
  }();
  return face;
}

void CentredText(cairo_t* cr, std::string_view text, double size, Point centre) {
  // cairo needs a terminated string, which a string_view doesn't guarantee.
  const std::string s(text);
  cairo_save(cr);
  cairo_set_font_face(cr, LabelFont());
  cairo_set_font_size(cr, size);
  cairo_font_options_t* options = cairo_font_options_create();
  // Without hinting, outlines and metrics aren't snapped to whole pixels, so the measured ink box
  // fits the path that is filled.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_text_extents_t ink;
  cairo_text_extents(cr, s.c_str(), &ink);
  // Text starts at its baseline origin, not at its ink, so the bearings are subtracted. With
  // x_bearing 1, width 8 and centre 50 the origin is 45 and the ink spans 46 to 54.
  cairo_move_to(cr, centre.x - ink.x_bearing - ink.width / 2, centre.y - ink.y_bearing - ink.height / 2);
  cairo_text_path(cr, s.c_str());
  cairo_fill(cr);
  cairo_restore(cr);
}

double Noise::next() {
  // The state advances by a fixed step and wraps, which is well defined for unsigned numbers; the
  // lines below scramble a copy.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits fit a double exactly. Dividing by 2^52 gives [0, 2), so z = 0 yields -1 and
  // the largest value stays just below 1.
  return static_cast<double>(z >> 11) / static_cast<double>(1ull << 52) - 1.0;
}

}  // namespace artwork
