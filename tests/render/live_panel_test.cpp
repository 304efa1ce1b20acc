// The live panel without a window: a frame changes the picture only when a shown value
// changed; the pointer's gauge, cursor code and help number; a press and drag on the throttle
// set the lever for every gauge of the panel; a gauge that faults in a frame is stopped and
// the others run on.
#include <gtest/gtest.h>

#include "live_panel.h"
#include "module_folder.h"

namespace render_test {
namespace {

using host::render::LivePanel;
using host::render::Panel;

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
  std::string error;
  ASSERT_TRUE(live.start(dialAndThrottle(), error)) << error;
  EXPECT_TRUE(live.frame());
  EXPECT_FALSE(live.frame());
  live.setVariable(154, 65536);  // set again to the same value
  EXPECT_FALSE(live.frame());
  live.setVariable(135, 3000);
  EXPECT_TRUE(live.frame());
  EXPECT_FALSE(live.frame());
  EXPECT_TRUE(live.faults().empty());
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
  std::string error;
  ASSERT_TRUE(live.start(dialAndThrottle(), error)) << error;
  for (const PointerCase& c : kPointers) {
    SCOPED_TRACE(c.what);
    const host::render::PointerInfo info = live.pointerAt(c.point);
    EXPECT_EQ(info.gauge, c.gauge);
    EXPECT_EQ(info.cursor, c.cursor);
    EXPECT_EQ(info.helpId, c.helpId);
  }
}

TEST(LivePanel, PressAndDragSetTheLeverForEveryGauge) {
  LivePanel live;
  std::string error;
  ASSERT_TRUE(live.start(dialAndThrottle(), error)) << error;
  live.frame();
  auto lever = [](const host::render::PanelClick& click) {
    EXPECT_EQ(click.moved.size(), 1u);
    return click.moved.empty() ? -1.0 : click.moved[0].value;
  };
  // 10 rows into the knob area, then 40, then past its bottom (held at 0), then above it.
  const host::render::PanelClick press = live.press({340, 125});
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
  std::string error;
  ASSERT_TRUE(live.start(dialAndThrottle(), error)) << error;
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
  std::string error;
  ASSERT_TRUE(live.start(dialAndThrottle("fixture.faulty.gau", "fixture"), error)) << error;
  EXPECT_TRUE(live.faults().empty());
  EXPECT_TRUE(live.frame());
  ASSERT_EQ(live.faults().size(), 1u);
  EXPECT_EQ(live.faults()[0].rfind("test.txt:1: fixture.faulty.gau: value callback of NeedleElement[1]: "
                                   "module code crashed (access violation at 0x", 0),
            0u)
      << live.faults()[0];
  // Framed in red where it stands.
  EXPECT_EQ(live.picture().at(0, 0), host::render::kStoppedFrame);
  EXPECT_EQ(live.press({340, 125}).moved.size(), 1u);
  EXPECT_EQ(live.press({5, 5}).text(live), "fixture: click (5,5): the gauge is stopped, nothing called");
  EXPECT_TRUE(live.frame());
  EXPECT_EQ(live.faults().size(), 1u);
  live.stop();
  EXPECT_FALSE(live.killed(0));
  EXPECT_TRUE(live.killed(1));
}

}  // namespace
}  // namespace render_test
