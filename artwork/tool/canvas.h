// The drawing library of the artwork tool: an anti-aliased colour layer and a shape layer on
// cairo, with the few primitives that instrument faces are made of.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace artwork {

struct Rgb {
  uint8_t r;
  uint8_t g;
  uint8_t b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// A point in bitmap pixels: (x, y) is the centre of pixel column x, row y; y grows downward.
struct Point {
  double x;
  double y;
};

/// The point at `radius` from `pivot` in direction `degrees`, counter-clockwise on the screen
/// from straight right.
Point Polar(Point pivot, double degrees, double radius);

/// Linear mix of two colours, t = 0 gives a, t = 1 gives b.
Rgb Mix(Rgb a, Rgb b, double t);

/// One bitmap being drawn. Two layers share the same pixel coordinates:
/// - paint(): the colour layer, anti-aliased, over a background of the surround colour;
/// - shape(): the outline of what the bitmap shows. Filled without anti-aliasing: a pixel belongs
///   to the drawn shape when its centre lies inside what was filled here. Every pixel outside the
///   shape becomes the surround (palette index 0) when the bitmap is quantised.
class Canvas {
public:
  Canvas(int width, int height, Rgb surround);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb surround() const { return surround_; }

  cairo_t* paint() const { return paint_; }
  cairo_t* shape() const { return shape_; }

  /// Colour of a pixel of the colour layer (after drawing has finished).
  Rgb colour(int x, int y) const;
  /// Whether the pixel belongs to the drawn shape.
  bool inside(int x, int y) const;

private:
  int width_;
  int height_;
  Rgb surround_;
  cairo_surface_t* paintSurface_;
  cairo_surface_t* shapeSurface_;
  cairo_t* paint_;
  cairo_t* shape_;
};

/// A procedural picture, one colour per pixel, to be used as a cairo source in the pixel
/// coordinates of a Canvas (pixel centres at whole numbers).
class Texture {
public:
  Texture(int width, int height, const std::function<Rgb(int x, int y)>& pixel);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  /// Makes the texture the source of `cr`, its pixel (0,0) on the canvas pixel (0,0).
  void use(cairo_t* cr) const;

private:
  cairo_surface_t* surface_;
};

void SetColour(cairo_t* cr, Rgb colour, double alpha = 1.0);

/// A straight radial stroke from `inner` to `outer` radius about `pivot`, `width` pixels wide,
/// with square (butt) ends.
void RadialMark(cairo_t* cr, Point pivot, double degrees, double inner, double outer, double width);

/// Adds to the path the ring sector between two radii from direction `from` counter-clockwise to
/// direction `to` (degrees, on the screen).
void AddRingSector(cairo_t* cr, Point pivot, double inner, double outer, double from, double to);

/// Fills the current path with the current source and also strokes its outline `spread` pixels
/// wide, so that the pixels along the outline that belong to the shape come out in full colour
/// instead of half blended with the surround.
void FillSolid(cairo_t* cr, double spread = 0.8);

/// Adds a circle or an axis-aligned ellipse to the path.
void AddEllipse(cairo_t* cr, Point centre, double radiusX, double radiusY);

/// The type face of every numeral and legend: DejaVu Sans Bold, loaded from Debian's
/// fonts-dejavu-core package. Throws with the path when the font file is missing.
cairo_font_face_t* LabelFont();

/// Draws `text` in the label font at `size` pixels (em height) with its ink box centred on
/// `centre`, filled with the current source.
void CentredText(cairo_t* cr, std::string_view text, double size, Point centre);

/// A reproducible stream of pseudo-random numbers (SplitMix64), the same for the same seed.
class Noise {
public:
  explicit Noise(uint64_t seed) : state_(seed) {}
  /// Uniform in [-1, 1).
  double next();

private:
  uint64_t state_;
};

}  // namespace artwork
