// The knob bitmaps agree with the knob records: read out of the built modules, the knob drawn at
// lever value 0 covers exactly its place on the background, flush with the background's bottom
// edge, and black (palette entry 0) is only where the host is to show what lies beneath.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "indexed_image.h"
#include "loaded_gauge.h"
#include "module_folder.h"
#include "run/gauge_run.h"

namespace {

using test_image::IndexedImage;
using test_image::Rgb;

struct KnobGeometry {
  const char* fileName;
  int backgroundWidth, backgroundHeight;  // bitmap 4096
  int knobWidth, knobHeight;              // bitmap 8192
  int firstColumn, lastColumn;            // covered by the knob at lever value 0
  int firstRow, lastRow;
  int columnsShortOfRightEdge;
  int firstRowBelowShaft;  // from here to the bottom the background is all black
  int bezelFirstColumn, bezelLastColumn;  // the drawing's extent in rows 0 to bezelLastRow
  int bezelLastRow;
  int shaftEndFirstRow;  // the drawing's extent in these rows up to the shaft's last:
  int shaftEndFirstColumn, shaftEndLastColumn;
  int enclosedSurround;  // black pixels (palette entry 0) within the drawing: its darkest shadows
};

const KnobGeometry kKnobs[] = {
    {.fileName = "k.throttle.gau", .backgroundWidth = 60, .backgroundHeight = 92, .knobWidth = 54, .knobHeight = 53,
     .firstColumn = 6, .lastColumn = 59, .firstRow = 39, .lastRow = 91, .columnsShortOfRightEdge = 0,
     .firstRowBelowShaft = 43, .bezelFirstColumn = 8, .bezelLastColumn = 40, .bezelLastRow = 30,
     .shaftEndFirstRow = 42, .shaftEndFirstColumn = 25, .shaftEndLastColumn = 35, .enclosedSurround = 6},
    {.fileName = "k.mixture.gau", .backgroundWidth = 63, .backgroundHeight = 83, .knobWidth = 53, .knobHeight = 52,
     .firstColumn = 7, .lastColumn = 59, .firstRow = 31, .lastRow = 82, .columnsShortOfRightEdge = 3,
     .firstRowBelowShaft = 44, .bezelFirstColumn = 2, .bezelLastColumn = 34, .bezelLastRow = 30,
     .shaftEndFirstRow = 38, .shaftEndFirstColumn = 20, .shaftEndLastColumn = 36, .enclosedSurround = 9},
};

constexpr Rgb kBlack{0, 0, 0};

void PrintTo(const KnobGeometry& k, std::ostream* os) { *os << k.fileName; }

/// All four corner pixels of a knob bitmap are the surround, palette index 0.
void expectCornersAreSurround(const IndexedImage& image) {
  const int w = image.width, h = image.height;
  EXPECT_EQ(image.index(0, 0), 0);
  EXPECT_EQ(image.index(w - 1, 0), 0);
  EXPECT_EQ(image.index(0, h - 1), 0);
  EXPECT_EQ(image.index(w - 1, h - 1), 0);
}

class KnobGeometryTest : public testing::TestWithParam<KnobGeometry> {
 protected:
  void SetUp() override {
    std::string error;
    auto loaded = host::Module::load(test_modules::modulePath(GetParam().fileName));
    ASSERT_TRUE(loaded) << loaded.reason();
    module_ = std::move(*loaded);
    ASSERT_EQ(module_->elements().size(), 2u);
    slider_ = reinterpret_cast<gauge::SliderElement*>(module_->elements()[1]);
    ASSERT_EQ(slider_->header.kind, gauge::ElementKind::Slider);
    ASSERT_TRUE(test_image::decodeBitmapResource(module_->bitmap(module_->root().header.resourceId), background_, error))
        << error;
    ASSERT_TRUE(test_image::decodeBitmapResource(module_->bitmap(slider_->header.resourceId), knob_, error)) << error;
  }

  std::unique_ptr<host::Module> module_;
  gauge::SliderElement* slider_ = nullptr;
  IndexedImage background_, knob_;
};

// Driven by the host at lever value 0, the knob's top-left corner lies at the slider's position,
// and the knob bitmap then covers exactly its columns and rows, ending on the background's bottom
// row (and, for the throttle, on its right column).
TEST_P(KnobGeometryTest, KnobAtLeverZeroCoversItsPlace) {
  const KnobGeometry& k = GetParam();
  ASSERT_EQ(background_.width, k.backgroundWidth);
  ASSERT_EQ(background_.height, k.backgroundHeight);
  ASSERT_EQ(knob_.width, k.knobWidth);
  ASSERT_EQ(knob_.height, k.knobHeight);

  host::GaugeRun host(*module_);
  host.simulation().setVariable(slider_->xVariable.token, 0.0);
  test_modules::callRoutine(host, host::Routine::Install);
  test_modules::callRoutine(host, host::Routine::Initialize);
  test_modules::callRoutine(host, host::Routine::Update);
  ASSERT_EQ(host.fault(), std::nullopt);
  double x = NAN, y = NAN;
  for (const host::ShownValue& shown : host.shownValues()) {
    if (shown.element != &slider_->header) continue;
    if (shown.axis == 'x') x = shown.value;
    if (shown.axis == 'y') y = shown.value;
  }
  ASSERT_EQ(x, 0.0);
  ASSERT_EQ(y, 0.0);
  const int left = slider_->header.position.x + static_cast<int>(std::lround(x * slider_->xScale));
  const int top = slider_->header.position.y + static_cast<int>(std::lround(y * slider_->yScale));
  test_modules::callRoutine(host, host::Routine::Kill);

  EXPECT_EQ(left, k.firstColumn);
  EXPECT_EQ(left + knob_.width - 1, k.lastColumn);
  EXPECT_EQ(top, k.firstRow);
  EXPECT_EQ(top + knob_.height - 1, k.lastRow);
  EXPECT_EQ(k.lastRow, background_.height - 1) << "flush with the bottom edge";
  EXPECT_EQ(background_.width - 1 - k.lastColumn, k.columnsShortOfRightEdge);
}

// The knob is a disc touching all four edges: index 0, pure black, in its four corners, and
// neither index 0 nor a pure black palette colour anywhere between a row's first and last disc
// pixel.
TEST_P(KnobGeometryTest, KnobIsBlackOnlyInItsCorners) {
  EXPECT_EQ(knob_.palette[0], kBlack);
  const int w = knob_.width, h = knob_.height;
  expectCornersAreSurround(knob_);
  bool top = false, bottom = false, left = false, right = false;
  for (int x = 0; x < w; ++x) top |= knob_.index(x, 0) != 0, bottom |= knob_.index(x, h - 1) != 0;
  for (int y = 0; y < h; ++y) left |= knob_.index(0, y) != 0, right |= knob_.index(w - 1, y) != 0;
  EXPECT_TRUE(top && bottom && left && right) << "the disc touches all four edges";
  int previousBlack = w;  // black at the row's ends shrinks toward the middle row, then grows
  for (int y = 0; y < h; ++y) {
    int first = 0, last = w - 1;
    while (first < w && knob_.index(first, y) == 0) ++first;
    while (last >= 0 && knob_.index(last, y) == 0) --last;
    ASSERT_LE(first, last) << "row " << y << " has no disc";
    for (int x = first; x <= last; ++x) {
      EXPECT_NE(knob_.index(x, y), 0) << "index 0 inside the disc at (" << x << "," << y << ")";
      EXPECT_NE(knob_.colour(x, y), kBlack) << "black inside the disc at (" << x << "," << y << ")";
    }
    const int black = first + (w - 1 - last);
    if (y <= h / 2) EXPECT_LE(black, previousBlack) << "row " << y;
    else EXPECT_GE(black, previousBlack) << "row " << y;
    previousBlack = black;
  }
}

// Around bezel and shaft the background is index 0, pure black: its corners and every row below
// the shaft's end, where the knob sits at lever value 0.
TEST_P(KnobGeometryTest, BackgroundIsBlackAroundTheShaft) {
  const KnobGeometry& k = GetParam();
  EXPECT_EQ(background_.palette[0], kBlack);
  const int w = background_.width, h = background_.height;
  expectCornersAreSurround(background_);
  bool drawnAbove = false;
  for (int x = 0; x < w; ++x) drawnAbove |= background_.index(x, k.firstRowBelowShaft - 1) != 0;
  EXPECT_TRUE(drawnAbove) << "the shaft ends on row " << k.firstRowBelowShaft - 1;
  int drawnBelow = 0;
  std::string first;
  for (int y = k.firstRowBelowShaft; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (background_.index(x, y) == 0) continue;
      if (drawnBelow++ == 0) first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  }
  EXPECT_EQ(drawnBelow, 0) << "pixels not index 0 below the shaft, the first at " << first;
}

/// The columns drawn (not palette entry 0) in rows `top` to `bottom`: {first, last}, or {w, -1}.
std::pair<int, int> drawnColumns(const IndexedImage& image, int top, int bottom) {
  std::pair<int, int> columns{image.width, -1};
  for (int y = top; y <= bottom; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.index(x, y) != 0) columns = {std::min(columns.first, x), std::max(columns.second, x)};
  return columns;
}

/// Pixels of palette entry 0 that cannot reach the bitmap's edge through other such pixels.
int enclosedSurround(const IndexedImage& image) {
  const int w = image.width, h = image.height;
  std::vector<char> open(image.indices.size(), 0);
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && image.index(x, y) == 0) {
        open[y * w + x] = 1;
        stack.push_back({x, y});
      }
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    for (const auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const int nx = x + dx, ny = y + dy;
      if (!image.contains(nx, ny) || open[ny * w + nx] || image.index(nx, ny) != 0) continue;
      open[ny * w + nx] = 1;
      stack.push_back({nx, ny});
    }
  }
  int enclosed = 0;
  for (size_t i = 0; i < open.size(); ++i) enclosed += image.indices[i] == 0 && !open[i];
  return enclosed;
}

// The bezel and the shaft's end span their columns, and the only black within the drawing is
// the few darkest shadow pixels that the artwork turns into the surround.
TEST_P(KnobGeometryTest, BezelAndShaftEndSpanTheirColumns) {
  const KnobGeometry& k = GetParam();
  bool bezelTop = false;
  for (int x = 0; x < background_.width; ++x) bezelTop |= background_.index(x, 0) != 0;
  EXPECT_TRUE(bezelTop) << "the bezel reaches row 0";
  EXPECT_EQ(drawnColumns(background_, 0, k.bezelLastRow), std::pair(k.bezelFirstColumn, k.bezelLastColumn));
  EXPECT_EQ(drawnColumns(background_, k.shaftEndFirstRow, k.firstRowBelowShaft - 1),
            std::pair(k.shaftEndFirstColumn, k.shaftEndLastColumn));
  EXPECT_EQ(enclosedSurround(background_), k.enclosedSurround);
}

INSTANTIATE_TEST_SUITE_P(Knobs, KnobGeometryTest, testing::ValuesIn(kKnobs),
                         [](const testing::TestParamInfo<KnobGeometry>& info) {
                           std::string name = info.param.fileName;
                           name.erase(name.rfind(".gau"));
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

}  // namespace
