// The printed scale marks of a dial face, found in its bitmap: every connected patch of mark
// colour about a needle's pivot, with its radial extent and its measured direction.
//
// Directions are degrees about the pivot, counter-clockwise on the screen (y grows downward): 0
// points right, 90 up. A pixel point names a pixel, and the needle turns about the centre of its
// pivot pixel, so a pixel's direction is that of (x - pivot.x, pivot.y - y).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "indexed_image.h"

namespace dial_marks {

using test_image::IndexedImage;
using test_image::Rgb;

struct Point {
  double x, y;
};

/// The kinds of mark colour on the dials: white or light grey, and the greens and reds of the
/// bands, each in its dark-face and light-face shade.
enum class Colour { White, Green, Red };

inline bool isColour(Colour kind, Rgb c) {
  switch (kind) {
    case Colour::White:  // (218,218,217), (238,238,234), light grey (214,218,222)
      return std::min({c.r, c.g, c.b}) >= 150;
    case Colour::Green:  // (8,115,8) and (82,148,107)
      return c.g - std::max(c.r, c.b) >= 25;
    case Colour::Red:  // (198,0,0), (126,30,30) and (173,90,99)
      return c.r - std::max(c.g, c.b) >= 40;
  }
  return false;
}

/// Where a scale's marks lie and how they look.
struct MarkLook {
  std::vector<Colour> colours;
  double innerRadius;  // mark pixels lie from here (outside the scale's arc and the numerals)
  double outerRadius;  // to here
  double fromDegrees;  // and between these directions, fromDegrees < toDegrees, so that a
  double toDegrees;    // direction is written in [fromDegrees, fromDegrees + 360)
  double annulusInner;  // the narrow annulus in which a mark's direction is measured
  double annulusOuter;
};

struct Pixel {
  int x, y;
};

struct Mark {
  std::vector<Pixel> pixels;
  Colour colour;
  double innerRadius;  // of its nearest pixel centre
  double outerRadius;  // of its farthest
  double degrees;      // measured: coverage-weighted mean direction in the annulus; NaN if none
};

class Dial {
 public:
  Dial(const IndexedImage& image, Point pivot, const MarkLook& look) : image_(image), pivot_(pivot), look_(look) {
    owner_.assign(image.indices.size(), -1);
    findMarks();
    for (Mark& m : marks_) m.degrees = measure(m);
  }

  const std::vector<Mark>& marks() const { return marks_; }
  Point pivot() const { return pivot_; }

  double radius(double x, double y) const { return std::hypot(x - pivot_.x, y - pivot_.y); }
  /// Direction of a point, written in the look's range of directions.
  double degrees(double x, double y) const {
    double a = std::atan2(pivot_.y - y, x - pivot_.x) * 180 / std::numbers::pi;
    while (a < look_.fromDegrees) a += 360;
    while (a >= look_.fromDegrees + 360) a -= 360;
    return a;
  }

  /// Index of the mark that a pixel belongs to, -1 if none.
  int owner(int x, int y) const { return image_.contains(x, y) ? owner_[y * image_.width + x] : -1; }

  /// The marks crossed by the ray from the pivot through `toward` (pixel centres within 1.5
  /// pixels of it), in the order the ray meets them.
  std::vector<int> marksAlongRay(Point toward) const {
    const double length = radius(toward.x, toward.y);
    const double ux = (toward.x - pivot_.x) / length, uy = (toward.y - pivot_.y) / length;
    std::vector<int> found;
    for (double along = look_.innerRadius; along <= look_.outerRadius; along += 0.25) {
      const double cx = pivot_.x + along * ux, cy = pivot_.y + along * uy;
      for (int y = int(std::floor(cy - 2)); y <= int(std::ceil(cy + 2)); ++y) {
        for (int x = int(std::floor(cx - 2)); x <= int(std::ceil(cx + 2)); ++x) {
          const double dx = x - pivot_.x, dy = y - pivot_.y;
          if (std::abs(-dx * uy + dy * ux) > 1.5) continue;
          const int m = owner(x, y);
          if (m >= 0 && std::find(found.begin(), found.end(), m) == found.end()) found.push_back(m);
        }
      }
    }
    return found;
  }

  /// Distance from `p` to the nearest pixel centre of mark `m`, counting the mark's pixels and
  /// the pixels along its edge that it covers at least half (coverage as in `measure`, from the
  /// colours within 3 pixels).
  double distance(int m, Point p) const {
    const std::vector<char> mask = maskOf(marks_[m]);
    double best = 1e9;
    for (const Pixel& q : marks_[m].pixels) {
      best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = q.x + dx, y = q.y + dy;
          if (!image_.contains(x, y) || mask[y * image_.width + x] || owner(x, y) >= 0) continue;
          const double d = std::hypot(x - p.x, y - p.y);
          if (d < best && edgeCoverage(mask, x, y) >= 0.5) best = d;
        }
      }
    }
    return best;
  }

 private:
  bool inRegion(int x, int y) const {
    const double r = radius(x, y);
    const double a = degrees(x, y);
    return r >= look_.innerRadius && r <= look_.outerRadius && a <= look_.toDegrees;
  }

  bool colourOf(Rgb c, Colour& kind) const {
    for (Colour k : look_.colours) {
      if (isColour(k, c)) {
        kind = k;
        return true;
      }
    }
    return false;
  }

  // 8-connected patches of one mark colour inside the scale's region.
  void findMarks() {
    for (int y = 0; y < image_.height; ++y) {
      for (int x = 0; x < image_.width; ++x) {
        Colour kind;
        if (owner_[y * image_.width + x] >= 0 || !inRegion(x, y) || !colourOf(image_.colour(x, y), kind)) continue;
        Mark mark{.pixels = {}, .colour = kind, .innerRadius = 1e9, .outerRadius = 0, .degrees = 0};
        const int id = static_cast<int>(marks_.size());
        std::vector<Pixel> stack{{x, y}};
        owner_[y * image_.width + x] = id;
        while (!stack.empty()) {
          const Pixel p = stack.back();
          stack.pop_back();
          mark.pixels.push_back(p);
          mark.innerRadius = std::min(mark.innerRadius, radius(p.x, p.y));
          mark.outerRadius = std::max(mark.outerRadius, radius(p.x, p.y));
          for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = p.x + dx, ny = p.y + dy;
              if (!image_.contains(nx, ny) || owner_[ny * image_.width + nx] >= 0 || !inRegion(nx, ny) ||
                  !isColour(kind, image_.colour(nx, ny)))
                continue;
              owner_[ny * image_.width + nx] = id;
              stack.push_back({nx, ny});
            }
          }
        }
        marks_.push_back(std::move(mark));
      }
    }
  }

  bool inAnnulus(int x, int y) const {
    const double r = radius(x, y);
    return r >= look_.annulusInner && r <= look_.annulusOuter;
  }

  // Chebyshev distance from (x,y) to the mark, up to `limit` (limit + 1 when farther).
  int reach(const std::vector<char>& markMask, int x, int y, int limit) const {
    for (int d = 0; d <= limit; ++d) {
      for (int dy = -d; dy <= d; ++dy) {
        for (int dx = -d; dx <= d; ++dx) {
          if (std::max(std::abs(dx), std::abs(dy)) != d) continue;
          const int nx = x + dx, ny = y + dy;
          if (image_.contains(nx, ny) && markMask[ny * image_.width + nx]) return d;
        }
      }
    }
    return limit + 1;
  }

  std::vector<char> maskOf(const Mark& mark) const {
    std::vector<char> mask(image_.indices.size(), 0);
    for (const Pixel& p : mark.pixels) mask[p.y * image_.width + p.x] = 1;
    return mask;
  }

  // How far a pixel beside the mark has moved from the face's colour nearby (the pixels two and
  // three steps from the mark) toward the mark's colour nearby (its own pixels).
  double edgeCoverage(const std::vector<char>& mask, int x, int y) const {
    std::vector<Rgb> own, face;
    for (int ny = y - 3; ny <= y + 3; ++ny) {
      for (int nx = x - 3; nx <= x + 3; ++nx) {
        if (!image_.contains(nx, ny)) continue;
        if (mask[ny * image_.width + nx]) own.push_back(image_.colour(nx, ny));
        else if (owner(nx, ny) < 0 && reach(mask, nx, ny, 1) > 1) face.push_back(image_.colour(nx, ny));
      }
    }
    if (own.empty() || face.empty()) return 0;
    return coverage(image_.colour(x, y), median(face), median(own));
  }

  // Where `c` lies from face colour `b` (0) to mark colour `m` (1), clamped.
  static double coverage(Rgb c, Rgb b, Rgb m) {
    const double mr = m.r - b.r, mg = m.g - b.g, mb = m.b - b.b;
    const double span = mr * mr + mg * mg + mb * mb;
    if (span == 0) return 0;
    return std::clamp(((c.r - b.r) * mr + (c.g - b.g) * mg + (c.b - b.b) * mb) / span, 0.0, 1.0);
  }

  static Rgb median(std::vector<Rgb> colours) {
    if (colours.empty()) return {};
    auto channel = [&](auto get) {
      std::vector<int> v;
      for (const Rgb& c : colours) v.push_back(get(c));
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      return static_cast<uint8_t>(v[v.size() / 2]);
    };
    return {channel([](Rgb c) { return c.r; }), channel([](Rgb c) { return c.g; }), channel([](Rgb c) { return c.b; })};
  }

  // The coverage-weighted mean direction of the mark's pixels in the annulus. The mark's own
  // pixels and their neighbours carry weights: how far each pixel's colour has moved from the
  // face's colour around the mark (the median of the pixels two and three steps away) toward the
  // mark's own colour (the median of its pixels), 0 to 1.
  double measure(const Mark& mark) const {
    const int id = static_cast<int>(&mark - marks_.data());
    const std::vector<char> mask = maskOf(mark);
    int left = image_.width, right = 0, top = image_.height, bottom = 0;
    std::vector<Rgb> own;
    for (const Pixel& p : mark.pixels) {
      left = std::min(left, p.x), right = std::max(right, p.x), top = std::min(top, p.y), bottom = std::max(bottom, p.y);
      if (inAnnulus(p.x, p.y)) own.push_back(image_.colour(p.x, p.y));
    }
    if (own.empty()) return std::nan("");
    struct Near {
      int x, y;
    };
    std::vector<Near> near;
    std::vector<Rgb> face;
    for (int y = top - 3; y <= bottom + 3; ++y) {
      for (int x = left - 3; x <= right + 3; ++x) {
        if (!image_.contains(x, y) || !inAnnulus(x, y)) continue;
        const int other = owner(x, y);
        if (other >= 0 && other != id) continue;
        const int d = reach(mask, x, y, 3);
        if (d <= 1) near.push_back({x, y});
        else if (d <= 3) face.push_back(image_.colour(x, y));
      }
    }
    const Rgb m = median(own), b = median(face);
    double sum = 0, weights = 0;
    for (const Near& p : near) {
      const double w = coverage(image_.colour(p.x, p.y), b, m);
      sum += w * degrees(p.x, p.y);
      weights += w;
    }
    return weights > 0 ? sum / weights : std::nan("");
  }

  const IndexedImage& image_;
  Point pivot_;
  MarkLook look_;
  std::vector<int> owner_;
  std::vector<Mark> marks_;
};

}  // namespace dial_marks
