// Knobs as the host draws them, and mouse clicks as the host hands them to the mouse areas: the
// knob's top-left corner at `position` plus the rounded offset, a click in the knob area sending
// the lever event that moves the knob on the next Update, a click outside every child calling
// nothing.
#include <gtest/gtest.h>

#include <limits>

#include "drawing_support.h"

namespace test_pictures {
namespace {

struct Box {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};

/// The bounding box of every drawn pixel; the knob discs touch all four edges of their bitmaps.
Box drawnBox(const host::Frame& frame) {
  int x0 = frame.width(), y0 = frame.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (frame.at(x, y).a != 0) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  return x1 < 0 ? Box{} : Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

struct KnobPlaceCase {
  const char* fileName;
  uint32_t leverToken;
  double lever;
  Box knob;  // where the knob bitmap lands, clipped to the background
};

const KnobPlaceCase kKnobPlaces[] = {
    // Lever 0: exactly at `position`, flush with the background's bottom (and, for the
    // throttle, right) edge.
    {"k.throttle.gau", 128, 0, {6, 39, 54, 53}},
    {"k.mixture.gau", 130, 0, {7, 31, 53, 52}},
    // Lever 16384: (0.75712, 14.424) and (1.2656, 11.3392) rounded to the nearest pixel.
    {"k.throttle.gau", 128, 16384, {1, 14, 54, 53}},
    {"k.mixture.gau", 130, 16384, {1, 11, 53, 52}},
    // Lever 8192: offsets (-2.62144, -12.288) and (-2.8672, -9.8304), rounded.
    {"k.throttle.gau", 128, 8192, {3, 27, 54, 53}},
    {"k.mixture.gau", 130, 8192, {4, 21, 53, 52}},
};

TEST(KnobPicture, KnobCornerAtPositionPlusRoundedOffset) {
  for (const KnobPlaceCase& c : kKnobPlaces) {
    SCOPED_TRACE(testing::Message() << c.fileName << " at lever " << c.lever);
    Gauge gauge(c.fileName, {});
    ASSERT_TRUE(gauge.loaded()) << gauge.error();
    EXPECT_EQ(drawnBox(gauge.drawAlone(c.leverToken, c.lever, 1)), c.knob);
    EXPECT_EQ(gauge.host().fault(), std::nullopt);
  }
}

struct RoundingCase {
  double value;  // handed to both axes
  gauge::PixelPoint corner;  // position (10,20), xScale 0.5, yScale -1.5
};

/// Each product is rounded to the nearest pixel, half away from zero; NaN counts as 0, and
/// infinities are held a million pixels out.
const RoundingCase kRounding[] = {
    {0, {10, 20}},
    {1, {11, 18}},  // 0.5 -> 1; -1.5 -> -2
    {-1, {9, 22}},  // -0.5 -> -1; 1.5 -> 2
    {3, {12, 15}},  // 1.5 -> 2; -4.5 -> -5
    {0.9, {10, 19}},  // 0.45 -> 0; -1.35 -> -1
    {std::numeric_limits<double>::quiet_NaN(), {10, 20}},
    {std::numeric_limits<double>::infinity(), {1000010, -999980}},
};

TEST(KnobPicture, SliderOffsetRoundsHalfAwayFromZero) {
  gauge::SliderElement slider{};
  slider.header.position = {10, 20};
  slider.xScale = 0.5;
  slider.yScale = -1.5;
  for (const RoundingCase& c : kRounding) {
    SCOPED_TRACE(testing::Message() << "value " << c.value);
    const gauge::PixelPoint corner = host::sliderCorner(slider, c.value, c.value);
    EXPECT_EQ(corner.x, c.corner.x);
    EXPECT_EQ(corner.y, c.corner.y);
  }
}

struct ClickCase {
  const char* fileName;
  gauge::PixelPoint point;  // on the background
  int area;  // child taken, -1 for none
  gauge::PixelPoint relative;  // handed to the mouse function
  std::vector<uint32_t> event;  // SendEvent arguments; empty: nothing called
};

const ClickCase kClicks[] = {
    // Throttle knob area (0, 15, 59, 90): columns 0..58, rows 15..104.
    {"k.throttle.gau", {30, 15}, 1, {30, 0}, {65697, 16384}},  // top row
    {"k.throttle.gau", {0, 15}, 1, {0, 0}, {65697, 16384}},  // top-left corner
    {"k.throttle.gau", {58, 87}, 1, {58, 72}, {65697, 184}},
    {"k.throttle.gau", {58, 104}, 1, {58, 89}, {65697, static_cast<uint32_t>(-3641)}},  // last pixel
    {"k.throttle.gau", {30, 14}, -1, {}, {}},  // above the box
    {"k.throttle.gau", {59, 50}, -1, {}, {}},  // x + width lies outside
    {"k.throttle.gau", {30, 105}, -1, {}, {}},  // y + height lies outside
    {"k.throttle.gau", {-1, 50}, -1, {}, {}},
    // Mixture knob area (0, 16, 60, 80).
    {"k.mixture.gau", {10, 16}, 1, {10, 0}, {65773, 16384}},
    {"k.mixture.gau", {59, 82}, 1, {59, 66}, {65773, 1534}},  // the background's last row
    {"k.mixture.gau", {60, 50}, -1, {}, {}},
    {"k.mixture.gau", {10, 96}, -1, {}, {}},
    // The RPM gauge's list has no child; the oil gauge has no list.
    {"VELK_TORVANE_RPM.gau", {148, 153}, -1, {}, {}},
    {"Quon.Oil.gau", {151, 151}, -1, {}, {}},
};

TEST(MouseDispatch, ClickGoesToTheChildWhoseBoxHoldsIt) {
  for (const ClickCase& c : kClicks) {
    SCOPED_TRACE(testing::Message() << c.fileName << " click (" << c.point.x << "," << c.point.y << ")");
    Gauge gauge(c.fileName, {});
    ASSERT_TRUE(gauge.loaded()) << gauge.error();
    gauge.host().clearCalls();
    const host::Click click = gauge.host().click(c.point);
    EXPECT_EQ(click.area, c.area);
    if (c.event.empty()) {
      EXPECT_TRUE(gauge.host().calls().empty());
      EXPECT_EQ(click.text(), "click (" + std::to_string(c.point.x) + "," +
                                  std::to_string(c.point.y) +
                                  "): outside every mouse area, nothing called");
      continue;
    }
    EXPECT_EQ(click.relative.x, c.relative.x);
    EXPECT_EQ(click.relative.y, c.relative.y);
    EXPECT_EQ(click.flags, 0x800000u);  // the child's mouseFlags
    EXPECT_EQ(click.result, 0);
    ASSERT_EQ(gauge.host().calls().size(), 1u);
    EXPECT_EQ(gauge.host().calls()[0].slot, static_cast<uint32_t>(gauge::ServiceSlot::SendEvent));
    EXPECT_EQ(gauge.host().calls()[0].args, c.event);
    EXPECT_EQ(gauge.host().fault(), std::nullopt);
  }
}

struct ClickMovesCase {
  const char* fileName;
  uint32_t leverToken;
  gauge::PixelPoint topRow;  // a point on the knob area's top row
  Box before;  // the knob at lever 0
  Box after;  // the knob at lever 16384
};

const ClickMovesCase kClickMoves[] = {
    {"k.throttle.gau", 128, {30, 15}, {6, 39, 54, 53}, {1, 14, 54, 53}},
    {"k.mixture.gau", 130, {30, 16}, {7, 31, 53, 52}, {1, 11, 53, 52}},
};

TEST(MouseDispatch, TopRowClickMovesTheKnobOnTheNextUpdate) {
  for (const ClickMovesCase& c : kClickMoves) {
    SCOPED_TRACE(c.fileName);
    Gauge gauge(c.fileName, {});
    ASSERT_TRUE(gauge.loaded()) << gauge.error();
    EXPECT_EQ(drawnBox(gauge.drawAlone(1)), c.before);  // values shown by Initialize
    gauge.host().click(c.topRow);
    EXPECT_EQ(gauge.host().simulation().variable(c.leverToken), 16384.0);
    EXPECT_EQ(drawnBox(gauge.drawAlone(1)), c.before);  // not before the next Update
    test_modules::callRoutine(gauge.host(), host::Routine::Update);
    EXPECT_EQ(gauge.shown(1, 'x'), 16384.0);
    EXPECT_EQ(gauge.shown(1, 'y'), 16384.0);
    EXPECT_EQ(drawnBox(gauge.drawAlone(1)), c.after);
    EXPECT_EQ(gauge.host().fault(), std::nullopt);
  }
}

}  // namespace
}  // namespace test_pictures
