// The dial faces agree with the needles' records: read out of the built modules, each dial's
// printed marks stand at the directions the scale gives them, and every nonlinearity-table point
// lies on the printed mark that the scale puts at it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dial_marks.h"
#include "indexed_image.h"
#include "module_folder.h"
#include "run/gauge_run.h"

namespace {

using dial_marks::Colour;
using dial_marks::Dial;
using dial_marks::MarkLook;
using dial_marks::Point;

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

/// A mark's direction on the scale: marks between two of these lie evenly spaced.
struct MarkAngle {
  double value;
  double degrees;
};

/// The printed mark at one table row: `mark`, or a point between the marks `mark` and
/// `nextMark` at about `about` on the printed scale.
struct RowMark {
  double value;  // the row's value
  double mark;
  double nextMark = kNone;
  double about = kNone;
};

/// The colour of the marks up to `last` (from the previous band's last, exclusive).
struct MarkBand {
  double last;
  Colour colour;
};

struct ScaleCase {
  const char* name;
  const char* fileName;
  uint32_t dialId;
  int needle;  // element index of the needle: the root is 0, its children follow in list order
  double first, last, step;
  std::vector<double> omitted;   // values without a mark
  std::vector<MarkAngle> angles;  // ascending values, directions as the scale runs
  std::vector<RowMark> rows;     // in stored order
  MarkLook look;
  std::vector<MarkBand> bands;   // ascending
};

const ScaleCase kScales[] = {
    {.name = "rpm",
     .fileName = "VELK_TORVANE_RPM.gau",
     .dialId = 255,
     .needle = 1,
     .first = 0, .last = 3500, .step = 100,
     .omitted = {2300},  // the red bar stands there
     .angles = {{0, -38.5}, {100, -32.3}, {500, -8.7}, {1000, 30.2}, {1500, 68.5}, {2000, 106.3},
                {2500, 145.6}, {3000, 187.4}, {3100, 193.6}, {3500, 218.5}},
     .rows = {{.value = 3500, .mark = 3500},
              {.value = 3000, .mark = 2900, .nextMark = 3000, .about = 2930},
              {.value = 2500, .mark = 2500},
              {.value = 2000, .mark = 2000},
              {.value = 1500, .mark = 1500},
              {.value = 1000, .mark = 1000},
              {.value = 500, .mark = 500, .nextMark = 600, .about = 540},
              {.value = 0, .mark = 100}},
     .look = {.colours = {Colour::White}, .innerRadius = 88, .outerRadius = 124,
              .fromDegrees = -45, .toDegrees = 225, .annulusInner = 98, .annulusOuter = 103},
     .bands = {{3500, Colour::White}}},
    {.name = "oil_temperature",
     .fileName = "Quon.Oil.gau",
     .dialId = 4096,
     .needle = 1,
     .first = 0, .last = 100, .step = 5,
     .omitted = {},
     .angles = {{0, 179}, {50, 91}, {100, 0}},
     .rows = {{.value = 0, .mark = 0}, {.value = 10, .mark = 20}, {.value = 30, .mark = 35},
              {.value = 40, .mark = 45}, {.value = 50, .mark = 50}, {.value = 60, .mark = 60},
              {.value = 70, .mark = 65}, {.value = 90, .mark = 80}, {.value = 95, .mark = 90},
              {.value = 100, .mark = 100}},
     .look = {.colours = {Colour::White, Colour::Green, Colour::Red}, .innerRadius = 109, .outerRadius = 128,
              .fromDegrees = -5, .toDegrees = 185, .annulusInner = 110, .annulusOuter = 115},
     .bands = {{35, Colour::White}, {80, Colour::Green}, {100, Colour::Red}}},
    {.name = "oil_pressure",
     .fileName = "Quon.Oil.gau",
     .dialId = 4096,
     .needle = 2,
     .first = 0, .last = 100, .step = 5,
     .omitted = {},
     .angles = {{0, -90}, {25, -135.5}, {50, -181}, {75, -227}, {100, -270}},
     .rows = {{.value = 0, .mark = 0}, {.value = 25, .mark = 25}, {.value = 50, .mark = 50},
              {.value = 75, .mark = 75}, {.value = 100, .mark = 100}},
     .look = {.colours = {Colour::White, Colour::Green, Colour::Red}, .innerRadius = 57.5, .outerRadius = 74,
              .fromDegrees = -275, .toDegrees = -85, .annulusInner = 57.5, .annulusOuter = 60.5},
     .bands = {{45, Colour::White}, {90, Colour::Green}, {100, Colour::Red}}},
    {.name = "fuel_pressure",
     .fileName = "Quon.Oil.gau",
     .dialId = 4096,
     .needle = 3,
     .first = 0, .last = 10, .step = 1,
     .omitted = {},
     .angles = {{0, -90}, {3, -32}, {5, 2}, {8, 55.5}, {10, 89}},
     .rows = {{.value = 10, .mark = 10}, {.value = 5, .mark = 5}, {.value = 3, .mark = 3}, {.value = 0, .mark = 0}},
     .look = {.colours = {Colour::White}, .innerRadius = 58, .outerRadius = 69,
              .fromDegrees = -95, .toDegrees = 95, .annulusInner = 58, .annulusOuter = 60},
     .bands = {{10, Colour::White}}},
};

/// The scale's direction for a mark value.
double scaleDegrees(const ScaleCase& s, double value) {
  const auto& a = s.angles;
  for (size_t i = 0; i + 1 < a.size(); ++i) {
    if (value <= a[i + 1].value || i + 2 == a.size())
      return a[i].degrees + (value - a[i].value) / (a[i + 1].value - a[i].value) * (a[i + 1].degrees - a[i].degrees);
  }
  return a.front().degrees;
}

std::vector<double> markValues(const ScaleCase& s) {
  std::vector<double> values;
  for (int i = 0; s.first + i * s.step <= s.last + 1e-9; ++i) {
    const double v = s.first + i * s.step;
    if (std::find(s.omitted.begin(), s.omitted.end(), v) == s.omitted.end()) values.push_back(v);
  }
  return values;
}

/// The mark value whose direction on the scale lies nearest `degrees`.
double nearestMark(const ScaleCase& s, double degrees) {
  double best = kNone, bestGap = 1e9;
  for (double v : markValues(s)) {
    const double gap = std::abs(scaleDegrees(s, v) - degrees);
    if (gap < bestGap) bestGap = gap, best = v;
  }
  return best;
}

/// The colour of the mark for `value`.
Colour bandColour(const ScaleCase& s, double value) {
  for (const MarkBand& band : s.bands)
    if (value <= band.last) return band.colour;
  return s.bands.back().colour;
}

void PrintTo(const ScaleCase& s, std::ostream* os) { *os << s.name; }

class DialScaleTest : public testing::TestWithParam<ScaleCase> {
 protected:
  void SetUp() override {
    const ScaleCase& s = GetParam();
    std::string error;
    auto loaded = host::Module::load(test_modules::modulePath(s.fileName));
    ASSERT_TRUE(loaded) << loaded.reason();
    module_ = std::move(*loaded);
    ASSERT_LT(s.needle, static_cast<int>(module_->elements().size()));
    needle_ = reinterpret_cast<gauge::NeedleElement*>(module_->elements()[s.needle]);
    ASSERT_EQ(needle_->header.kind, gauge::ElementKind::Needle);
    ASSERT_TRUE(test_image::decodeBitmapResource(module_->bitmap(s.dialId), image_, error)) << error;
    const gauge::PixelPoint pivot = needle_->header.position;
    dial_ = std::make_unique<Dial>(image_, Point{double(pivot.x), double(pivot.y)}, s.look);
  }

  /// The drawn mark whose measured direction is nearest the scale's direction for `value`.
  int markFor(double value) const {
    const double want = scaleDegrees(GetParam(), value);
    int best = -1;
    for (size_t i = 0; i < dial_->marks().size(); ++i) {
      const double d = dial_->marks()[i].degrees;
      if (!std::isnan(d) && (best < 0 || std::abs(d - want) < std::abs(dial_->marks()[best].degrees - want)))
        best = static_cast<int>(i);
    }
    return best;
  }

  std::unique_ptr<host::Module> module_;
  gauge::NeedleElement* needle_ = nullptr;
  test_image::IndexedImage image_;
  std::unique_ptr<Dial> dial_;
};

// Every drawn mark stands for one value of the scale, and every value has its mark: each mark's
// measured direction lies nearest the scale's direction for a different value. Each mark has
// the colour of its value's band.
TEST_P(DialScaleTest, EveryValueHasOneMark) {
  const ScaleCase& s = GetParam();
  std::vector<double> found;
  for (const dial_marks::Mark& m : dial_->marks()) {
    ASSERT_FALSE(std::isnan(m.degrees)) << "a patch of mark colour outside the measuring annulus, at radius "
                                        << m.innerRadius << " to " << m.outerRadius;
    found.push_back(nearestMark(s, m.degrees));
    EXPECT_EQ(m.colour, bandColour(s, found.back())) << "mark " << found.back();
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, markValues(s));
}

// The directions that the scale gives its marks, within half a degree.
TEST_P(DialScaleTest, MarksStandAtTheirDirections) {
  const ScaleCase& s = GetParam();
  for (const MarkAngle& a : s.angles) {
    SCOPED_TRACE(testing::Message() << s.name << " mark " << a.value);
    const int m = markFor(a.value);
    ASSERT_GE(m, 0);
    const double measured = dial_->marks()[m].degrees;
    EXPECT_EQ(nearestMark(s, measured), a.value);
    EXPECT_NEAR(measured, a.degrees, 0.5);
  }
}

// Walking from the needle's pivot toward each table point finds the printed mark that the scale
// puts there, ending within 2 pixels of the point; or, for a point between two marks, no mark on
// the way, the two marks on either side, and the printed value there.
TEST_P(DialScaleTest, TablePointsLieOnTheirPrintedMarks) {
  const ScaleCase& s = GetParam();
  ASSERT_EQ(needle_->rowCount, s.rows.size());
  for (size_t i = 0; i < s.rows.size(); ++i) {
    const RowMark& want = s.rows[i];
    const gauge::NonlinearityRow& row = needle_->nonlinearityTable[i];
    SCOPED_TRACE(testing::Message() << s.name << " row " << i + 1 << " (" << row.point.x << "," << row.point.y
                                    << ") value " << row.value);
    EXPECT_EQ(row.value, want.value);
    const Point point{double(row.point.x), double(row.point.y)};
    const std::vector<int> crossed = dial_->marksAlongRay(point);
    if (std::isnan(want.nextMark)) {
      ASSERT_FALSE(crossed.empty()) << "no mark along the ray";
      int nearest = crossed.front();
      for (int m : crossed)
        if (dial_->distance(m, point) < dial_->distance(nearest, point)) nearest = m;
      EXPECT_LE(dial_->distance(nearest, point), 2.0);
      EXPECT_EQ(nearestMark(s, dial_->marks()[nearest].degrees), want.mark)
          << "mark found at " << dial_->marks()[nearest].degrees << " degrees";
    } else {
      EXPECT_TRUE(crossed.empty()) << "a mark lies along the ray";
      const int low = markFor(want.mark), high = markFor(want.nextMark);
      ASSERT_GE(low, 0);
      ASSERT_GE(high, 0);
      const double lowDegrees = dial_->marks()[low].degrees, highDegrees = dial_->marks()[high].degrees;
      EXPECT_EQ(nearestMark(s, lowDegrees), want.mark);
      EXPECT_EQ(nearestMark(s, highDegrees), want.nextMark);
      const double t = (dial_->degrees(point.x, point.y) - lowDegrees) / (highDegrees - lowDegrees);
      EXPECT_GT(t, 0.0);
      EXPECT_LT(t, 1.0);
      EXPECT_NEAR(want.mark + t * (want.nextMark - want.mark), want.about, 10.0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Dials, DialScaleTest, testing::ValuesIn(kScales),
                         [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// The red bar stands across the RPM scale in place of the 2300 mark, centred on direction 132,
// between the 2200 and 2400 marks at about 2330 on the printed scale.
TEST(RpmDial, RedBarStandsWhereThe2300MarkWouldBe) {
  const ScaleCase& rpm = kScales[0];
  std::string error;
  const auto loaded = host::Module::load(test_modules::modulePath(rpm.fileName));
  ASSERT_TRUE(loaded) << loaded.reason();
  const auto& module = *loaded;
  test_image::IndexedImage image;
  ASSERT_TRUE(test_image::decodeBitmapResource(module->bitmap(rpm.dialId), image, error)) << error;
  const gauge::PixelPoint p = module->elements()[rpm.needle]->position;
  const Point pivot{double(p.x), double(p.y)};
  MarkLook redLook = rpm.look;
  redLook.colours = {Colour::Red};
  const Dial red(image, pivot, redLook);
  ASSERT_EQ(red.marks().size(), 1u);
  const dial_marks::Mark& bar = red.marks().front();
  EXPECT_NEAR(bar.degrees, 132.0, 0.5);
  EXPECT_LE(bar.innerRadius, rpm.look.innerRadius + 1);  // across the whole scale
  EXPECT_GE(bar.outerRadius, rpm.look.outerRadius - 1);

  const Dial white(image, pivot, rpm.look);
  double below = kNone, above = kNone;
  for (const dial_marks::Mark& m : white.marks()) {
    if (nearestMark(rpm, m.degrees) == 2200) below = m.degrees;
    if (nearestMark(rpm, m.degrees) == 2400) above = m.degrees;
  }
  const double t = (bar.degrees - below) / (above - below);
  EXPECT_NEAR(2200 + t * 200, 2330, 10.0);
}

}  // namespace
