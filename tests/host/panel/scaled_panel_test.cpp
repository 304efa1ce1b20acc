// Gauges drawn at other sizes than their bitmaps': the box's size and place and how points map
// into the picture, worked out by hand; a scaled gauge stands in its box where its face's edges
// scale to and keeps the picture's mean colour (what an area average keeps), and at double
// size is the full-size picture in exact 2 x 2 blocks; the needle points the same way at a
// third, half, full and double size; a drag at half and double size sends the module the same
// calls, and so the same lever values, as at full size; a box of the bitmap's own size draws
// the unscaled picture byte for byte. (Frame after frame a scaled panel is what a fresh one
// draws: live_panel_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "drawing/gauge_box.h"
#include "panel/live_panel.h"
#include "module_folder.h"
#include "drawing_support.h"

namespace test_pictures {
namespace {

using gauge::PixelPoint;
using host::GaugeBox;

struct BoxSizeCase {
  const char* what;
  int width, height;  // as the panel line gives them
  int pictureWidth, pictureHeight;
  int boxWidth, boxHeight;
};

const BoxSizeCase kBoxSizes[] = {
    {"no size: the picture's own", 0, 0, 302, 302, 302, 302},
    {"no width: a height alone is not used", 0, 50, 60, 92, 60, 92},
    {"a width: the shape kept, 30 x 46", 30, 0, 60, 92, 30, 46},
    {"a width: 100 x 92 / 60 = 153.33 rounds down", 100, 0, 60, 92, 100, 153},
    {"a width: 45 x 92 / 60 = 69.0", 45, 0, 60, 92, 45, 69},
    {"a width: 1 x 63 / 126 = 0.5 rounds up", 1, 0, 126, 63, 1, 1},
    {"a width: 1 x 10 / 300 rounds to at least 1", 1, 0, 300, 10, 1, 1},
    {"both given: the shape not kept", 100, 50, 302, 302, 100, 50},
};

TEST(GaugeBox, SizeFollowsThePanelLineAndTheBitmapsShape) {
  for (const BoxSizeCase& c : kBoxSizes) {
    SCOPED_TRACE(c.what);
    const GaugeBox box = host::gaugeBox(7, 9, c.width, c.height, c.pictureWidth, c.pictureHeight);
    EXPECT_EQ(box.area(), (host::Rect{.left = 7, .top = 9, .width = c.boxWidth, .height = c.boxHeight}));
  }
}

struct PointCase {
  const char* what;
  int boxWidth;  // the throttle's 60 x 92 picture in a box at (100,200) this wide
  PixelPoint panel;
  PixelPoint picture;
};

// The centre of panel pixel p stands for picture point (p - corner + 0.5) x 60 / width.
const PointCase kPoints[] = {
    {"unscaled: the same pixel", 60, {130, 225}, {30, 25}},
    {"unscaled, left of the box", 60, {99, 199}, {-1, -1}},
    {"half: 15.5 x 2 = 31", 30, {115, 212}, {31, 25}},
    {"half: the box's first pixel stands for (1,1)", 30, {100, 200}, {1, 1}},
    {"half: its last for (59,91)", 30, {129, 245}, {59, 91}},
    {"half: one left of the box, -0.5 x 2 = -1", 30, {99, 199}, {-1, -1}},
    {"half: far above, -10.5 x 2 = -21", 30, {115, 189}, {31, -21}},
    {"double: 60.5 / 2 = 30.25", 120, {160, 250}, {30, 25}},
    {"double: 61.5 / 2 = 30.75, the same pixel", 120, {161, 251}, {30, 25}},
    {"double: one left of the box, -0.5 / 2 = -0.25", 120, {99, 199}, {-1, -1}},
    {"a third: 3.5 x 3 = 10.5", 20, {103, 203}, {10, 10}},
};

TEST(GaugeBox, APanelPixelStandsForThePicturePixelUnderItsCentre) {
  for (const PointCase& c : kPoints) {
    SCOPED_TRACE(c.what);
    const GaugeBox box = host::gaugeBox(100, 200, c.boxWidth == 60 ? 0 : c.boxWidth, 0, 60, 92);
    const PixelPoint p = box.toPicture(c.panel);
    EXPECT_EQ(p.x, c.picture.x);
    EXPECT_EQ(p.y, c.picture.y);
  }
}

struct PartCase {
  const char* what;
  int boxWidth;  // the 60 x 92 picture in a box at (100,200) this wide
  host::Rect part;  // of the picture
  host::Rect panel;  // the panel pixels that show any of it
};

const PartCase kParts[] = {
    {"unscaled: moved to the box", 60, {1, 14, 59, 60}, {101, 214, 59, 60}},
    {"half: even edges halve", 30, {2, 14, 58, 60}, {101, 207, 29, 30}},
    {"half: odd edges round outward", 30, {1, 15, 3, 3}, {100, 207, 2, 2}},
    {"double: doubled", 120, {1, 14, 3, 3}, {102, 228, 6, 6}},
    {"a third: columns 10 to 13 show in 3.33 to 4.33, rows 0 to 3 in 0 to 1.01", 20, {10, 0, 3, 3}, {103, 200, 2, 2}},
    {"held to the box", 30, {50, 80, 40, 40}, {125, 240, 5, 6}},
};

TEST(GaugeBox, AChangedPartOfThePictureMapsOntoThePanelRoundedOutward) {
  for (const PartCase& c : kParts) {
    SCOPED_TRACE(c.what);
    const GaugeBox box = host::gaugeBox(100, 200, c.boxWidth == 60 ? 0 : c.boxWidth, 0, 60, 92);
    EXPECT_EQ(box.toPanel(c.part), c.panel);
  }
}

// --- Gauges of the real modules on panels ---

constexpr gauge::PixelPoint kDialPivot = {148, 153};  // the tachometer needle's position
constexpr int kDialSize = 302;  // the tachometer's background, square

host::Panel dialAlone(int width, double rpm) {
  host::Panel panel;
  panel.name = "scaled.txt";
  panel.folder = test_modules::moduleDir();
  panel.gauges = {{.module = "VELK_TORVANE_RPM.gau", .gauge = "VELK_TORVANE_RPM", .x = 20, .y = 10,
                   .width = width, .line = 1}};
  panel.settings = {{154, 65536}, {135, rpm}};
  return panel;
}

host::Frame drawn(const host::Panel& panel) {
  std::vector<std::string> report;
  const host::Result<host::Frame> picture = host::drawPanel(panel, report);
  EXPECT_TRUE(picture) << picture.reason();
  return picture ? *picture : host::Frame();
}

/// The smallest rectangle holding every pixel that is not the bare panel.
host::Rect gaugeExtent(const host::Frame& panel) {
  host::Rect extent;
  for (int y = 0; y < panel.height(); ++y)
    for (int x = 0; x < panel.width(); ++x)
      if (!(panel.at(x, y) == host::kPanelColour)) extent = host::unite(extent, {x, y, 1, 1});
  return extent;
}

struct Mean {
  double r = 0, g = 0, b = 0;
};

/// The mean colour of `area` of the panel.
Mean meanColour(const host::Frame& panel, const host::Rect& area) {
  Mean mean;
  for (int y = area.top; y < area.bottom(); ++y)
    for (int x = area.left; x < area.right(); ++x) {
      const host::Rgba p = panel.at(x, y);
      mean.r += p.r, mean.g += p.g, mean.b += p.b;
    }
  const double n = static_cast<double>(area.width) * area.height;
  return {mean.r / n, mean.g / n, mean.b / n};
}

struct ScaleCase {
  const char* what;
  int width;  // of the tachometer's box; 0: unscaled
  double scale;  // width / 302
};

const ScaleCase kScales[] = {
    {"full size", 0, 1.0},
    {"half size", 151, 0.5},
    {"the host's default size, 100", 100, 100.0 / kDialSize},
    {"double size", 604, 2.0},
};

/// "(left,top) w x h", for messages.
std::string text(const host::Rect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ") " + std::to_string(r.width) + " x " +
         std::to_string(r.height);
}

TEST(ScaledPanel, AScaledGaugeStandsInItsBoxAndKeepsThePicturesMeanColour) {
  const host::Frame full = drawn(dialAlone(0, 2400));
  // What the face covers of its bitmap, relative to the gauge's corner.
  const host::Rect face = host::moved(gaugeExtent(full), -20, -10);
  ASSERT_GT(face.width, 200) << text(face);
  const Mean fullMean = meanColour(full, {20, 10, kDialSize, kDialSize});
  for (const ScaleCase& c : kScales) {
    SCOPED_TRACE(c.what);
    const host::Frame panel = drawn(dialAlone(c.width, 2400));
    const int side = c.width ? c.width : kDialSize;
    EXPECT_EQ(panel.width(), 20 + side + host::kPanelMargin);
    EXPECT_EQ(panel.height(), 10 + side + host::kPanelMargin);
    // The face's edges scaled: no farther out than rounded outward, no farther in than
    // rounded inward (a border pixel that the face barely touches may round to bare panel).
    const host::Rect extent = host::moved(gaugeExtent(panel), -20, -10);
    const auto out = [&](int v) { return static_cast<int>(std::floor(v * c.scale)); };
    const auto in = [&](int v) { return static_cast<int>(std::ceil(v * c.scale)); };
    const std::string where = text(extent) + " for the face at " + text(face);
    EXPECT_TRUE(extent.left >= out(face.left) && extent.left <= in(face.left)) << where;
    EXPECT_TRUE(extent.top >= out(face.top) && extent.top <= in(face.top)) << where;
    EXPECT_TRUE(extent.right() <= in(face.right()) && extent.right() >= out(face.right())) << where;
    EXPECT_TRUE(extent.bottom() <= in(face.bottom()) && extent.bottom() >= out(face.bottom())) << where;
    // Each panel pixel averages the picture under it, the surround counting as bare panel:
    // the whole box's mean is the full picture's, to within the rounding of each pixel.
    const Mean mean = meanColour(panel, {20, 10, side, side});
    EXPECT_NEAR(mean.r, fullMean.r, 0.1);
    EXPECT_NEAR(mean.g, fullMean.g, 0.1);
    EXPECT_NEAR(mean.b, fullMean.b, 0.1);
  }
}

TEST(ScaledPanel, AtDoubleSizeEveryPixelOfTheGaugeIsAnExactTwoByTwoBlock) {
  const host::Frame full = drawn(dialAlone(0, 2400));
  const host::Frame doubled = drawn(dialAlone(2 * kDialSize, 2400));
  ASSERT_EQ(doubled.width(), 20 + 2 * kDialSize + host::kPanelMargin);
  int differing = 0;
  for (int y = 0; y < 2 * kDialSize; ++y)
    for (int x = 0; x < 2 * kDialSize; ++x)
      if (!(doubled.at(20 + x, 10 + y) == full.at(20 + x / 2, 10 + y / 2))) ++differing;
  EXPECT_EQ(differing, 0);
}

/// The pixels of the needle at `rpm`: those where the panel differs from the panel with the
/// needle at each of two other values far from it (so under neither of theirs).
std::vector<PixelPoint> needlePixels(int width, double rpm, double other1, double other2) {
  const host::Frame at = drawn(dialAlone(width, rpm));
  const host::Frame first = drawn(dialAlone(width, other1));
  const host::Frame second = drawn(dialAlone(width, other2));
  std::vector<PixelPoint> pixels;
  for (int y = 0; y < at.height(); ++y)
    for (int x = 0; x < at.width(); ++x)
      if (!(at.at(x, y) == first.at(x, y)) && !(at.at(x, y) == second.at(x, y))) pixels.push_back({x, y});
  return pixels;
}

struct NeedleDirection {
  double centroid = 0;  // degrees, counter-clockwise on the screen, of the pixels' mean from the pivot
  double tip = 0;  // of the pixel farthest from the pivot
  double length = 0;  // from the pivot to that pixel, in pixels of the picture
};

/// The needle's direction seen from its pivot, which the scale moves to (pivot + ½) × scale − ½
/// of the box (pixel centres on whole numbers).
NeedleDirection directionOf(const std::vector<PixelPoint>& pixels, double scale) {
  const double px = 20 + (kDialPivot.x + 0.5) * scale - 0.5;
  const double py = 10 + (kDialPivot.y + 0.5) * scale - 0.5;
  double sx = 0, sy = 0, farthest = -1;
  NeedleDirection out;
  for (const PixelPoint& p : pixels) {
    const double dx = p.x - px, dy = p.y - py;
    sx += dx, sy += dy;
    if (const double r = std::hypot(dx, dy); r > farthest) {
      farthest = r;
      out.tip = degrees(std::atan2(-dy, dx));
      out.length = r / scale;
    }
  }
  out.centroid = degrees(std::atan2(-sy, sx));
  return out;
}

struct NeedleValueCase {
  double rpm;
  double other1, other2;  // values whose needles lie well away from its
};

const NeedleValueCase kNeedleValues[] = {
    {700, 2400, 3500},
    {1900, 0, 3500},
    {3100, 0, 1500},
};

/// Degrees apart, across the ±180° seam.
double turnBetween(double a, double b) { return std::remainder(a - b, 360.0); }

TEST(ScaledPanel, TheNeedlePointsTheSameWayAtEverySize) {
  for (const NeedleValueCase& v : kNeedleValues) {
    SCOPED_TRACE("rpm " + std::to_string(v.rpm));
    const NeedleDirection full = directionOf(needlePixels(0, v.rpm, v.other1, v.other2), 1.0);
    ASSERT_GT(full.length, 100);  // a needle, not a stray pixel
    for (const ScaleCase& c : kScales) {
      SCOPED_TRACE(c.what);
      const NeedleDirection scaled = directionOf(needlePixels(c.width, v.rpm, v.other1, v.other2), c.scale);
      // The mean of the needle's pixels is hardly moved by the pixel grid; its farthest pixel,
      // 40 panel pixels out at a third of the size, by up to a degree and a half a pixel.
      EXPECT_NEAR(turnBetween(scaled.centroid, full.centroid), 0, 0.3);
      EXPECT_NEAR(turnBetween(scaled.tip, full.tip), 0, 1.0);
      EXPECT_NEAR(scaled.length, full.length, 1.5 / c.scale);
    }
  }
}

// The throttle at (310,100) beside the dial: its 60 x 92 picture at this width.
host::Panel dialAndThrottle(int throttleWidth) {
  host::Panel panel = dialAlone(0, 2400);
  panel.gauges.push_back(
      {.module = "k.throttle.gau", .gauge = "k.throttle", .x = 310, .y = 100, .width = throttleWidth, .line = 2});
  panel.settings.push_back({128, 12000});
  return panel;
}

struct DragCase {
  const char* what;
  int width;  // the throttle's box; 0: unscaled
  /// A press, then drags, relative to the box's corner: at each size, a panel point that stands
  /// for the same picture pixel as the one at full size.
  std::vector<PixelPoint> points;
};

// At full size: pressed 10 rows into the knob area, dragged 40 down, past its bottom and to
// the right, into its top, and above it. Odd picture pixels, since at half size a panel pixel
// stands for the odd one of each pair.
const DragCase kDrags[] = {
    {"full size", 0, {{31, 25}, {31, 55}, {41, 121}, {31, 17}, {31, -21}}},
    {"half size", 30, {{15, 12}, {15, 27}, {20, 60}, {15, 8}, {15, -11}}},
    {"double size", 120, {{62, 50}, {62, 110}, {82, 242}, {62, 34}, {62, -42}}},
    {"double size, the other pixel of each block", 120, {{63, 51}, {63, 111}, {83, 243}, {63, 35}, {63, -41}}},
};

/// The text of every mouse call (the gauge, the picture point, the area and the point in it,
/// the flags, what the function returned and the tokens it set) for a press and drags.
std::vector<std::string> dragCalls(const DragCase& c) {
  host::LivePanel live;
  const host::Result<void> started = live.start(dialAndThrottle(c.width));
  EXPECT_TRUE(started) << started.reason();
  if (!started) return {};
  live.frame();
  const auto onPanel = [](PixelPoint p) { return PixelPoint{310 + p.x, 100 + p.y}; };
  EXPECT_EQ(live.pointerAt(onPanel(c.points[0])).cursor, 5);  // on the knob area
  std::vector<std::string> calls{live.press(onPanel(c.points[0])).text(live)};
  for (size_t i = 1; i < c.points.size(); ++i) calls.push_back(live.drag(onPanel(c.points[i])).text(live));
  live.release();
  calls.push_back("lever " + std::to_string(live.variable(128)));
  return calls;
}

TEST(ScaledPanel, ADragAtAnySizeSendsWhatItSendsAtFullSize) {
  const std::vector<std::string> full = dragCalls(kDrags[0]);
  ASSERT_EQ(full.size(), 6u);
  EXPECT_EQ(full[0],
            "k.throttle: click (31,25): MouseArea[1] box (0,15,59,90) at (31,10), flags 0x00800000, "
            "returned 0; token 128 = 14134");
  for (const DragCase& c : kDrags) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dragCalls(c), full);
  }
}

struct UnscaledCase {
  const char* what;
  int dialWidth, dialHeight, throttleWidth, throttleHeight;
};

const UnscaledCase kUnscaled[] = {
    {"the bitmaps' widths", kDialSize, 0, 60, 0},
    {"the bitmaps' widths and heights", kDialSize, kDialSize, 60, 92},
};

TEST(ScaledPanel, ABoxOfTheBitmapsOwnSizeDrawsTheUnscaledPictureByteForByte) {
  const host::Frame plain = drawn(dialAndThrottle(0));
  for (const UnscaledCase& c : kUnscaled) {
    SCOPED_TRACE(c.what);
    host::Panel panel = dialAndThrottle(c.throttleWidth);
    panel.gauges[0].width = c.dialWidth;
    panel.gauges[0].height = c.dialHeight;
    panel.gauges[1].height = c.throttleHeight;
    const host::Frame same = drawn(panel);
    ASSERT_EQ(same.width(), plain.width());
    ASSERT_EQ(same.height(), plain.height());
    EXPECT_EQ(std::memcmp(same.bytes(), plain.bytes(), static_cast<size_t>(plain.width()) * plain.height() * 4), 0);
  }
}

}  // namespace
}  // namespace test_pictures
