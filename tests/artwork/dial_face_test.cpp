// The dial faces besides their marks: read out of the built modules, each face is a disc with
// the surround (palette entry 0) outside it and nowhere inside it, and its arcs and bars stand
// where their scales put them. The marks themselves are dial_marks_test.cpp's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "indexed_image.h"
#include "module_folder.h"
#include "run/gauge_run.h"

namespace {

using test_image::IndexedImage;
using test_image::Rgb;

struct Point {
  double x, y;
};

/// A colour painted on the face: at `radius` from a needle's pivot, in direction `degrees`
/// (counter-clockwise from pointing right).
struct Paint {
  const char* what;
  int needle;  // element index of the needle whose pivot the direction is taken about
  double degrees;
  double radius;
  Rgb colour;
};

struct DialFace {
  const char* name;
  const char* fileName;
  uint32_t dialId;
  Point centre;   // of the face disc
  double radius;  // surround beyond radius + 1, none within radius - 1.5 (the edge is blended)
  std::vector<Paint> paints;
};

const DialFace kFaces[] = {
    {.name = "oil",
     .fileName = "Quon.Oil.gau",
     .dialId = 4096,
     .centre = {154, 152},
     .radius = 127,
     .paints = {{.what = "temperature arc over the top", .needle = 1, .degrees = 135, .radius = 106,
                 .colour = {238, 238, 234}}}},
    {.name = "rpm",
     .fileName = "VELK_TORVANE_RPM.gau",
     .dialId = 255,
     .centre = {149.5, 153},
     .radius = 131,
     .paints = {{.what = "red bar", .needle = 1, .degrees = 132, .radius = 100, .colour = {126, 30, 30}},
                {.what = "olive arc", .needle = 1, .degrees = 100, .radius = 123.5, .colour = {67, 86, 35}}}},
};

void PrintTo(const DialFace& f, std::ostream* os) { *os << f.name; }

class DialFaceTest : public testing::TestWithParam<DialFace> {
 protected:
  void SetUp() override {
    std::string error;
    auto loaded = host::Module::load(test_modules::modulePath(GetParam().fileName));
    ASSERT_TRUE(loaded) << loaded.reason();
    module_ = std::move(*loaded);
    ASSERT_TRUE(test_image::decodeBitmapResource(module_->bitmap(GetParam().dialId), image_, error)) << error;
  }

  std::unique_ptr<host::Module> module_;
  IndexedImage image_;
};

TEST_P(DialFaceTest, FaceIsADiscInTheSurround) {
  const DialFace& f = GetParam();
  int outside = 0, inside = 0;
  for (int y = 0; y < image_.height; ++y)
    for (int x = 0; x < image_.width; ++x) {
      const double r = std::hypot(x - f.centre.x, y - f.centre.y);
      if (r > f.radius + 1.0 && image_.index(x, y) != 0) ++outside;
      if (r < f.radius - 1.5 && image_.index(x, y) == 0) ++inside;
    }
  EXPECT_EQ(outside, 0) << "pixels drawn outside the face";
  EXPECT_EQ(inside, 0) << "surround pixels inside the face";
}

TEST_P(DialFaceTest, ArcsAndBarsStandWhereTheirScalesPutThem) {
  for (const Paint& p : GetParam().paints) {
    SCOPED_TRACE(p.what);
    ASSERT_LT(p.needle, static_cast<int>(module_->elements().size()));
    const gauge::PixelPoint pivot = module_->elements()[p.needle]->position;
    const double a = p.degrees * std::numbers::pi / 180;
    const int x = static_cast<int>(std::lround(pivot.x + p.radius * std::cos(a)));
    const int y = static_cast<int>(std::lround(pivot.y - p.radius * std::sin(a)));
    ASSERT_TRUE(image_.contains(x, y));
    const Rgb c = image_.colour(x, y);
    EXPECT_LT(std::abs(c.r - p.colour.r) + std::abs(c.g - p.colour.g) + std::abs(c.b - p.colour.b), 20)
        << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ") at (" << x << "," << y << ")";
  }
}

/// The glass over the oil face reflects light like real glass: the right of the face is lit and
/// the left is not, and between them the light fades out smoothly, with no edge. Read on the
/// face's own unprinted pixels (grey, not bright, and so are their eight neighbours: no mark,
/// label or the blend at a mark's edge), within 100 pixels of the centre, where the rim's
/// shade has barely begun: any two such pixels four apart along a row or a column differ by
/// little. (The edge the face had before changed by 58 over four pixels; the fade by about 8;
/// the noise and the palette alone by up to 4.)
TEST(OilGlass, LightsTheRightOfTheFaceAndFadesWithoutAnEdge) {
  auto loaded = host::Module::load(test_modules::modulePath("Quon.Oil.gau"));
  ASSERT_TRUE(loaded) << loaded.reason();
  IndexedImage image;
  std::string error;
  ASSERT_TRUE(test_image::decodeBitmapResource((*loaded)->bitmap(4096), image, error)) << error;
  const Point centre = kFaces[0].centre;
  const auto brightness = [&](int x, int y) {
    const Rgb c = image.colour(x, y);
    return (c.r + c.g + c.b) / 3.0;
  };
  const auto plain = [&](int x, int y) {
    const Rgb c = image.colour(x, y);
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= 25 && brightness(x, y) <= 130;
  };
  const auto unprinted = [&](int x, int y) {
    if (std::hypot(x - centre.x, y - centre.y) >= 100) return false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (!plain(x + dx, y + dy)) return false;
    return true;
  };
  constexpr int kApart = 4;
  double steepest = 0;
  for (int y = 0; y + kApart < image.height; ++y)
    for (int x = 0; x + kApart < image.width; ++x) {
      if (!unprinted(x, y)) continue;
      if (unprinted(x + kApart, y)) steepest = std::max(steepest, std::abs(brightness(x + kApart, y) - brightness(x, y)));
      if (unprinted(x, y + kApart)) steepest = std::max(steepest, std::abs(brightness(x, y + kApart) - brightness(x, y)));
    }
  EXPECT_LE(steepest, 16) << "an edge in the face's light";
  // Lit at the right of the centre row, unlit at its left.
  EXPECT_GE(brightness(245, 130), 80);
  EXPECT_LE(brightness(70, 130), 25);
}

INSTANTIATE_TEST_SUITE_P(Dials, DialFaceTest, testing::ValuesIn(kFaces),
                         [](const testing::TestParamInfo<DialFace>& info) { return std::string(info.param.name); });

}  // namespace
