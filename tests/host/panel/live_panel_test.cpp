// The live panel without a window: a frame changes the picture only when a shown value
// changed; frame after frame the picture is, pixel for pixel, what a fresh panel draws for the
// same state, and the areas a frame names as changed hold every pixel that changed; the pointer's gauge, cursor code and help number; a press and drag on the throttle
// set the lever for every gauge of the panel; a gauge that faults in a frame is stopped and
// the others run on. The tokens each gauge reads and the status text for the pointer; while a
// knob is held the user's lever beats the profile's, which wins again after the release.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "module_folder.h"
#include "panel/live_panel.h"

namespace test_pictures {
namespace {

using host::LivePanel;
using host::Panel;

// The dial at (0,0) (302 x 302) and the throttle at (310,100); its knob area is (0,15) to
// (59,105) of the throttle.
Panel dialAndThrottle(const char* first = "VELK_TORVANE_RPM.gau", const char* firstGauge = "VELK_TORVANE_RPM") {
  Panel panel;
  panel.name = "test.txt";
  panel.folder = test_modules::moduleDir();
  panel.gauges = {{.module = first, .gauge = firstGauge, .x = 0, .y = 0, .line = 1},
                  {.module = "k.throttle.gau", .gauge = "k.throttle", .x = 310, .y = 100, .line = 2}};
  panel.settings = {{135, 2400}, {154, 65536}, {128, 12000}};
  return panel;
}

TEST(LivePanel, FrameChangesThePictureOnlyWhenAShownValueChanged) {
  LivePanel live;
  const host::Result<void> started = live.start(dialAndThrottle());
  ASSERT_TRUE(started) << started.reason();
  EXPECT_TRUE(live.frame());
  EXPECT_FALSE(live.frame());
  live.setVariable(154, 65536);  // set again to the same value
  EXPECT_FALSE(live.frame());
  live.setVariable(135, 3000);
  EXPECT_TRUE(live.frame());
  EXPECT_FALSE(live.frame());
  EXPECT_TRUE(live.faults().empty());
}

/// The four gauges at (x, y) each, `widths` wide (0: their bitmaps' size), with the panel's
/// lever and engine settings.
Panel fourGauges(const char* name, const std::array<gauge::PixelPoint, 4>& at, const std::array<int, 4>& widths = {}) {
  Panel panel;
  panel.name = name;
  panel.folder = test_modules::moduleDir();
  const char* modules[] = {"VELK_TORVANE_RPM.gau", "Quon.Oil.gau", "k.throttle.gau", "k.mixture.gau"};
  const char* gauges[] = {"VELK_TORVANE_RPM", "quon.oil", "k.throttle", "k.mixture"};
  for (int i = 0; i < 4; ++i)
    panel.gauges.push_back(
        {.module = modules[i], .gauge = gauges[i], .x = at[i].x, .y = at[i].y, .width = widths[i], .line = i + 1});
  panel.settings = {{135, 0}, {154, 65536}, {147, 1755}, {148, 0}, {128, 0}, {130, 0}};
  return panel;
}

/// The pixel where two pictures of one size first differ, as "(x,y)"; "" when none does.
std::string firstDifference(const host::Frame& a, const host::Frame& b) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!(a.at(x, y) == b.at(x, y))) return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
  return "";
}

bool inSomeArea(const std::vector<host::Rect>& areas, int x, int y) {
  for (const host::Rect& r : areas)
    if (x >= r.left && y >= r.top && x < r.right() && y < r.bottom()) return true;
  return false;
}

// Each step sets some variables and runs a frame: needles turned far and a little, back again,
// the knobs moved, nothing changed at all. Token 154 stays unscaled (the dial reads it for the
// next frame).
const std::vector<host::TokenSetting> kSteps[] = {
    {{135, 2400}},
    {{135, 2410}},
    {{135, 2410}},
    {{147, 8190}, {148, 15000}},
    {{128, 12000}, {130, 16384}},
    {{135, 300}, {147, 9000}, {128, 1500}},
    {{148, 29000}, {130, 4000}},
    {{135, 3500}, {147, 0}, {148, 0}, {128, 16384}, {130, 0}},
};

struct LayoutCase {
  const char* what;
  std::array<gauge::PixelPoint, 4> at;
  std::array<int, 4> widths{};  // 0: the bitmap's size
};

const LayoutCase kLayouts[] = {
    {"side by side", {{{16, 16}, {334, 16}, {656, 121}, {732, 126}}}},
    {"overlapping", {{{16, 16}, {200, 60}, {250, 121}, {280, 126}}}},
    // A third, a half, three quarters and twice the bitmaps' widths.
    {"scaled, overlapping", {{{16, 16}, {90, 40}, {200, 60}, {230, 70}}}, {100, 151, 45, 126}},
};

TEST(LivePanel, EveryFrameIsWhatAFreshPanelDrawsAndItsChangedAreasHoldEveryChange) {
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    // A module runs one gauge at a time in this process: the fresh panels come first.
    Panel panel = fourGauges("live.txt", layout.at, layout.widths);
    std::vector<host::Frame> fresh(std::size(kSteps));
    for (size_t step = 0; step < std::size(kSteps); ++step) {
      for (const host::TokenSetting& setting : kSteps[step]) panel.settings.push_back(setting);
      std::vector<std::string> report;
      const host::Result<host::Frame> drawn = host::drawPanel(panel, report);
      ASSERT_TRUE(drawn) << drawn.reason();
      fresh[step] = *drawn;
    }
    LivePanel live;
    const host::Result<void> started = live.start(fourGauges("live.txt", layout.at, layout.widths));
    ASSERT_TRUE(started) << started.reason();
    ASSERT_TRUE(live.frame());
    host::Frame before = live.picture();
    for (size_t step = 0; step < std::size(kSteps); ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      live.setVariables(kSteps[step]);
      const bool changed = live.frame();
      const host::Frame& now = live.picture();
      EXPECT_EQ(changed, !live.changedAreas().empty());
      for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x)
          if (!(now.at(x, y) == before.at(x, y)) && !inSomeArea(live.changedAreas(), x, y))
            ADD_FAILURE() << "pixel (" << x << "," << y << ") changed outside the changed areas";
      ASSERT_EQ(now.width(), fresh[step].width());
      ASSERT_EQ(now.height(), fresh[step].height());
      EXPECT_EQ(firstDifference(now, fresh[step]), "") << "differs from a fresh panel";
      before = now;
    }
    EXPECT_TRUE(live.faults().empty());
  }
}

TEST(LivePanel, AFrameThatMovesOnlyTheKnobChangesOnlyPartOfTheThrottle) {
  LivePanel live;
  const host::Result<void> started = live.start(dialAndThrottle());
  ASSERT_TRUE(started) << started.reason();
  live.frame();
  live.setVariable(128, 8000);
  ASSERT_TRUE(live.frame());
  ASSERT_FALSE(live.changedAreas().empty());
  for (const host::Rect& area : live.changedAreas()) {
    EXPECT_GE(area.left, 310);
    EXPECT_GE(area.top, 100);
    EXPECT_LT(area.width * area.height, live.width() * live.height() / 10);
  }
}

struct PointerCase {
  const char* what;
  gauge::PixelPoint point;  // on the panel
  int gauge;
  int32_t cursor;
  uint32_t helpId;
};

const PointerCase kPointers[] = {
    {"on the throttle's knob area", {340, 125}, 1, 5, 40985},
    {"on the throttle above its knob area", {340, 105}, 1, -1, 40985},
    {"on the knob area below the throttle's picture", {340, 200}, 1, 5, 40985},
    {"on the dial", {150, 150}, 0, -1, 40992},
    {"on the bare panel", {305, 20}, -1, -1, 0},
};

TEST(LivePanel, PointerNamesTheGaugeTheCursorAndTheHelpNumber) {
  LivePanel live;
  const host::Result<void> started = live.start(dialAndThrottle());
  ASSERT_TRUE(started) << started.reason();
  for (const PointerCase& c : kPointers) {
    SCOPED_TRACE(c.what);
    const host::PointerInfo info = live.pointerAt(c.point);
    EXPECT_EQ(info.gauge, c.gauge);
    EXPECT_EQ(info.cursor, c.cursor);
    EXPECT_EQ(info.helpId, c.helpId);
  }
}

struct TokensReadCase {
  int gauge;  // in fourGauges()
  host::TokenSet tokens;
};

// The dial reads 135 in its needle and 154 through InitializeVariable and ReadVariable; the oil
// gauge's three needles read 147 and 148; each knob's slider reads its lever on both axes.
const TokensReadCase kTokensRead[] = {
    {0, {135, 154}},
    {1, {147, 148}},
    {2, {128}},
    {3, {130}},
};

TEST(LivePanel, NamesTheTokensEachGaugeReads) {
  LivePanel live;
  const host::Result<void> started = live.start(fourGauges("live.txt", kLayouts[0].at));
  ASSERT_TRUE(started) << started.reason();
  live.frame();
  for (const TokensReadCase& c : kTokensRead) {
    SCOPED_TRACE(live.gaugeName(c.gauge));
    EXPECT_EQ(live.tokensRead(c.gauge), c.tokens);
  }
}

struct DescribeCase {
  const char* what;
  gauge::PixelPoint point;  // on dialAndThrottle()
  const char* text;
};

const DescribeCase kDescriptions[] = {
    {"on the throttle's knob area", {340, 125},
     "k.throttle, help 40985, cursor 5 | throttle lever (128) = 12000 → 73 %"},
    {"on the dial", {150, 150},
     "VELK_TORVANE_RPM, help 40992, cursor -1 | engine RPM (135) = 2401 RPM; RPM gauge scale (154) = 65536 → "
     "100 %"},
    {"on the bare panel", {305, 20}, ""},
};

TEST(LivePanel, DescribesTheGaugeUnderThePointerAndTheTokensItReads) {
  LivePanel live;
  const host::Result<void> started = live.start(dialAndThrottle());
  ASSERT_TRUE(started) << started.reason();
  live.setVariable(135, 2400.54);
  live.frame();
  for (const DescribeCase& c : kDescriptions) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(live.describe(live.pointerAt(c.point)), c.text);
  }
}

TEST(LivePanel, WhileAKnobIsHeldTheUsersLeverBeatsTheProfileUntilRelease) {
  LivePanel live;
  const host::Result<void> started = live.start(dialAndThrottle());
  ASSERT_TRUE(started) << started.reason();
  live.frame();
  const std::vector<host::TokenSetting> profile = {{128, 2000}, {135, 3000}};
  ASSERT_EQ(live.press({340, 125}).moved.size(), 1u);
  live.playProfile(profile);
  EXPECT_EQ(live.variable(128), 14134);  // the user's, pressed
  EXPECT_EQ(live.variable(135), 3000);  // the profile's: the knob did not move it
  live.frame();
  live.drag({340, 155});
  live.playProfile(profile);
  EXPECT_EQ(live.variable(128), 7384);  // the user's, dragged
  live.frame();
  live.release();
  live.playProfile(profile);
  EXPECT_EQ(live.variable(128), 2000);  // the profile's again
  // A press outside every child holds nothing: the profile sets the lever at once.
  live.press({150, 150});
  live.setVariable(128, 9000);
  live.playProfile(profile);
  EXPECT_EQ(live.variable(128), 2000);
}

TEST(LivePanel, PressAndDragSetTheLeverForEveryGauge) {
  LivePanel live;
  const host::Result<void> started = live.start(dialAndThrottle());
  ASSERT_TRUE(started) << started.reason();
  live.frame();
  auto lever = [](const host::PanelClick& click) {
    EXPECT_EQ(click.moved.size(), 1u);
    return click.moved.empty() ? -1.0 : click.moved[0].value;
  };
  // 10 rows into the knob area, then 40, then past its bottom (held at 0), then above it.
  const host::PanelClick press = live.press({340, 125});
  EXPECT_EQ(press.text(live),
            "k.throttle: click (30,25): MouseArea[1] box (0,15,59,90) at (30,10), flags 0x00800000, "
            "returned 0; token 128 = 14134");
  EXPECT_TRUE(live.holding());
  EXPECT_EQ(lever(live.drag({340, 155})), 7384);
  EXPECT_EQ(lever(live.drag({400, 300})), 0);
  EXPECT_EQ(live.drag({340, 90}).click.relative.y, -25);
  EXPECT_EQ(live.variable(128), 16384);  // the dial's run holds the lever too
  live.release();
  EXPECT_EQ(live.drag({340, 155}).gauge, -1);
  EXPECT_EQ(live.variable(128), 16384);
  EXPECT_TRUE(live.frame());  // the knob moved
}

TEST(LivePanel, PressesOutsideEveryChildCallNothing) {
  LivePanel live;
  const host::Result<void> started = live.start(dialAndThrottle());
  ASSERT_TRUE(started) << started.reason();
  live.frame();
  EXPECT_EQ(live.press({150, 150}).text(live),
            "VELK_TORVANE_RPM: click (150,150): outside every mouse area, nothing called");
  EXPECT_EQ(live.press({305, 20}).text(live), "click (305,20): on no gauge, nothing called");
  EXPECT_FALSE(live.holding());
  EXPECT_FALSE(live.frame());
  EXPECT_EQ(live.variable(128), 12000);
}

TEST(LivePanel, GaugeThatFaultsInAFrameIsStoppedAndTheOthersRunOn) {
  LivePanel live;
  const host::Result<void> started = live.start(dialAndThrottle("fixture.faulty.gau", "fixture"));
  ASSERT_TRUE(started) << started.reason();
  EXPECT_TRUE(live.faults().empty());
  EXPECT_TRUE(live.frame());
  ASSERT_EQ(live.faults().size(), 1u);
  EXPECT_EQ(live.faults()[0].rfind("test.txt:1: fixture.faulty.gau: value callback of NeedleElement[1]: "
                                   "module code crashed (access violation at 0x", 0),
            0u)
      << live.faults()[0];
  // Framed in red where it stands.
  EXPECT_EQ(live.picture().at(0, 0), host::kStoppedFrame);
  EXPECT_EQ(live.press({340, 125}).moved.size(), 1u);
  EXPECT_EQ(live.press({5, 5}).text(live), "fixture: click (5,5): the gauge is stopped, nothing called");
  EXPECT_TRUE(live.frame());
  EXPECT_EQ(live.faults().size(), 1u);
  live.stop();
  EXPECT_FALSE(live.killed(0));
  EXPECT_TRUE(live.killed(1));
}

}  // namespace
}  // namespace test_pictures
