// Needles as the host draws them: at every row's value the tip lands on that row's direction,
// the dials' own claims about their marks hold, and between, beyond and outside the rows the
// host's choices (linear in value along the clockwise turn, the end rows, NaN at the first row).
#include <gtest/gtest.h>

#include <limits>

#include "drawing/needle_direction.h"
#include "drawing_support.h"

namespace test_pictures {
namespace {

using host::TokenSetting;

/// One needle of a dial and how its token becomes its value.
struct NeedleCase {
  const char* name;
  const char* fileName;
  int element;  // index in the tree: 1 is the first needle
  uint32_t token;
  double tokenPerUnit;  // token value that shows one unit
  std::vector<TokenSetting> settings;
};

const TokenSetting kUnscaled{154, 65536.0};  // RPM token 135 passes unchanged

const NeedleCase kNeedles[] = {
    {"rpm", "VELK_TORVANE_RPM.gau", 1, 135, 1.0, {kUnscaled}},
    {"oil temperature", "Quon.Oil.gau", 1, 147, 117.0, {}},
    {"oil pressure", "Quon.Oil.gau", 2, 148, 250.0, {}},
    {"fuel pressure", "Quon.Oil.gau", 3, 148, 3000.0, {}},
};

constexpr double kMostMiss = 2.0;  // pixels between the tip and the direction it should show

TEST(NeedlePicture, TipLandsOnEveryRowsDirection) {
  for (const NeedleCase& c : kNeedles) {
    Gauge gauge(c.fileName, c.settings);
    ASSERT_TRUE(gauge.loaded()) << gauge.error();
    const auto& needle = *reinterpret_cast<const gauge::NeedleElement*>(gauge.element(c.element));
    for (uint32_t row = 0; row < needle.rowCount; ++row) {
      const gauge::NonlinearityRow& r = needle.nonlinearityTable[row];
      SCOPED_TRACE(testing::Message() << c.name << " row " << row + 1 << ", value " << r.value);
      const host::Frame frame = gauge.drawAlone(c.token, r.value * c.tokenPerUnit, c.element);
      EXPECT_NEAR(gauge.shown(c.element), r.value, 1e-9);
      const Tip tip = farthestPixel(frame, needle.header.position);
      ASSERT_GT(tip.radius, 0);
      const double direction = std::atan2(-(r.point.y - needle.header.position.y),
                                          r.point.x - needle.header.position.x);
      EXPECT_LE(missFrom(tip, needle.header.position, direction), kMostMiss)
          << "tip (" << tip.x << "," << tip.y << ") at radius " << tip.radius << ", row at "
          << degrees(direction) << " degrees";
    }
    EXPECT_EQ(gauge.host().fault(), std::nullopt);
  }
}

/// Where a needle shows for a token value, in degrees counter-clockwise (-180..180).
struct DirectionCase {
  const char* what;
  int needle;  // index into kNeedles
  double tokenValue;
  double degrees;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

const DirectionCase kClaims[] = {
    // The dials' own claims.
    {"rpm 0 shows on the 100 mark, row 8", 0, 0, -32.9},
    {"rpm 3500 shows on the end mark at the lower left, row 1", 0, 3500, 219.0 - 360},
    {"oil temperature 10 shows on the printed 20 mark, row 2", 1, 10 * 117.0, 142.2},
    {"oil temperature 90 shows on the printed 80 mark, row 8", 1, 90 * 117.0, 38.1},
    // Between two rows: linear in value along the clockwise turn from one row to the next.
    {"rpm 2250, halfway from row 3 (145.6) to row 4 (106.6)", 0, 2250, 126.1},
    {"oil pressure 37.5, halfway from row 2 (-136.3) clockwise past 180 to row 3 (179.1)", 2,
     37.5 * 250, -158.6},
    {"fuel pressure 4, halfway from row 2 (1.8) to row 3 (-31.6)", 3, 4 * 3000.0, -14.9},
    // Beyond the table: the end row on that side. The oil callbacks clamp by themselves; the
    // RPM callback has no lower limit.
    {"rpm -100 rests on the 0 row", 0, -100, -32.9},
    {"rpm 4000 is capped by the gauge to 3500", 0, 4000, 219.0 - 360},
    // NaN: the first row.
    {"rpm NaN shows at the first row, 3500", 0, kNaN, 219.0 - 360},
};

constexpr double kDegreesRounding = 0.05;  // the claims are given to a tenth of a degree

TEST(NeedlePicture, ShowsWhereTheDialsAndTheHostSay) {
  for (const DirectionCase& c : kClaims) {
    SCOPED_TRACE(c.what);
    const NeedleCase& n = kNeedles[c.needle];
    Gauge gauge(n.fileName, n.settings);
    ASSERT_TRUE(gauge.loaded()) << gauge.error();
    const auto& needle = *reinterpret_cast<const gauge::NeedleElement*>(gauge.element(n.element));
    const host::Frame frame = gauge.drawAlone(n.token, c.tokenValue, n.element);
    const double direction = host::needleDirection(needle, gauge.shown(n.element));
    const double wrapped = std::remainder(degrees(direction), 360.0);
    EXPECT_NEAR(wrapped, c.degrees, kDegreesRounding + 1e-9);
    const Tip tip = farthestPixel(frame, needle.header.position);
    EXPECT_LE(missFrom(tip, needle.header.position, radians(c.degrees)), kMostMiss)
        << "tip (" << tip.x << "," << tip.y << ")";
    EXPECT_EQ(gauge.host().fault(), std::nullopt);
  }
}

TEST(NeedlePicture, RowDirectionsTurnClockwiseWithoutJumps) {
  for (const NeedleCase& c : kNeedles) {
    SCOPED_TRACE(c.name);
    Gauge gauge(c.fileName, c.settings);
    ASSERT_TRUE(gauge.loaded()) << gauge.error();
    const auto& needle = *reinterpret_cast<const gauge::NeedleElement*>(gauge.element(c.element));
    const std::vector<double> directions = host::rowDirections(needle);
    ASSERT_EQ(directions.size(), needle.rowCount);
    for (size_t i = 1; i < directions.size(); ++i) {
      EXPECT_LT(directions[i], directions[i - 1]);
      EXPECT_GT(directions[i], directions[i - 1] - std::numbers::pi);
    }
  }
}

}  // namespace
}  // namespace test_pictures
