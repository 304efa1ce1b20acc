// Panel files: each bad line gives its exact error naming the file and the line; a good panel
// draws every gauge at its place on a dark panel with a margin.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "panel/live_panel.h"
#include "panel/panel_file.h"
#include "drawing_support.h"
#include "scratch.h"

namespace test_pictures {
namespace {

/// "$M" in a case stands for the folder of the built modules.
std::string withModules(std::string text) {
  // The search starts again from the front after each replacement, so every "$M" is replaced, even
  // several in one text. The loop ends only if the module folder's own path holds no "$M".
  for (size_t at; (at = text.find("$M")) != std::string::npos;) text.replace(at, 2, test_modules::moduleDir());
  return text;
}

// One bad panel file and the whole message it must give. Both `text` and `error` go through
// withModules, so either may hold "$M".
struct PanelErrorCase {
  const char* what;
  const char* text;
  const char* error;
};

const PanelErrorCase kPanelErrors[] = {
    {"three fields", "$M/k.throttle.gau k.throttle 10\n", "panel.txt:1: expected MODULE GAUGE X Y [W [H]]"},
    {"W not a number", "$M/k.throttle.gau k.throttle 0 0 more\n", "panel.txt:1: expected MODULE GAUGE X Y [W [H]]"},
    {"H with a fraction", "$M/k.throttle.gau k.throttle 0 0 30 45.5\n", "panel.txt:1: expected MODULE GAUGE X Y [W [H]]"},
    {"seven fields", "$M/k.throttle.gau k.throttle 0 0 30 46 2\n", "panel.txt:1: expected MODULE GAUGE X Y [W [H]]"},
    {"W of 0", "$M/k.throttle.gau k.throttle 0 0 0\n", "panel.txt:1: W and H must lie from 1 to 8192"},
    {"negative H", "$M/k.throttle.gau k.throttle 0 0 30 -46\n", "panel.txt:1: W and H must lie from 1 to 8192"},
    {"W too wide", "$M/k.throttle.gau k.throttle 0 0 8193\n", "panel.txt:1: W and H must lie from 1 to 8192"},
    {"X not a number, after a comment and a blank line",
     "# the knobs\n\n$M/k.throttle.gau k.throttle ten 0\n", "panel.txt:3: expected MODULE GAUGE X Y [W [H]]"},
    {"Y with a fraction", "$M/k.throttle.gau k.throttle 0 1.5\n", "panel.txt:1: expected MODULE GAUGE X Y [W [H]]"},
    {"unclosed quote", "\"$M/k.throttle.gau k.throttle 0 0\n", "panel.txt:1: expected MODULE GAUGE X Y [W [H]]"},
    {"negative X", "$M/k.throttle.gau k.throttle -5 0\n", "panel.txt:1: X and Y must lie from 0 to 8192"},
    {"Y too far", "$M/k.throttle.gau k.throttle 0 8193\n", "panel.txt:1: X and Y must lie from 0 to 8192"},
    {"set without a value", "set 135\n$M/k.throttle.gau k.throttle 0 0\n", "panel.txt:1: expected set TOKEN=VALUE"},
    {"set with two settings", "$M/k.throttle.gau k.throttle 0 0\nset 135=1 154=2\n",
     "panel.txt:2: expected set TOKEN=VALUE"},
    {"set with a bad number", "set 135=fast\n", "panel.txt:1: the value \"fast\" of token 135 is not a number"},
    {"set with the letter O for a zero", "set 135=12OO\n",
     "panel.txt:1: the value \"12OO\" of token 135 is not a number (it stops being one at \"OO\")"},
    {"set with a token too large", "set 4294967296=1\n",
     "panel.txt:1: the token 4294967296 is too large (the largest is 4294967295, 0xFFFFFFFF)"},
    {"only comments", "# nothing here\n\n", "panel.txt: no gauges (expected lines MODULE GAUGE X Y [W [H]])"},
    {"misspelt gauge", "$M/k.mixture.gau k.mixture 0 0\n$M/k.throttle.gau k.trottle 80 0\n",
     "panel.txt:2: gauge \"k.trottle\" not in k.throttle.gau, which holds k.throttle"},
    {"gauge name in the wrong case", "$M/Quon.Oil.gau Quon.Oil 0 0\n",
     "panel.txt:1: gauge \"Quon.Oil\" not in Quon.Oil.gau, which holds quon.oil (only the case differs: the host "
     "matches gauge names byte for byte)"},
    {"missing module", "$M/k.throttle.gau k.throttle 0 0\n$M/no.such.gau k.throttle 0 0\n",
     "panel.txt:2: no.such.gau: cannot load: no such file (looked in $M)"},
};

// Every case is written under the name panel.txt, because the expected messages begin with that
// name.
TEST(PanelFile, BadLinesGiveTheirExactError) {
  for (const PanelErrorCase& c : kPanelErrors) {
    SCOPED_TRACE(c.what);
    const std::string path = writeScratch("panel.txt", withModules(c.text));
    const host::Result<host::Panel> panel = host::readPanel(path);
    std::string error = panel.reason();
    std::vector<std::string> report;
    // A file that reads without error must then fail when drawn, and the drawing's reason takes
    // the place of the reading's. The table therefore does not fix which of the two steps finds a
    // fault, only the final message.
    if (panel) {
      const host::Result<host::Frame> picture = host::drawPanel(*panel, report);
      EXPECT_FALSE(picture);
      error = picture.reason();
    }
    // The expected text is expanded too, since the missing module's message names the folder that
    // was searched.
    EXPECT_EQ(error, withModules(c.error));
  }
}

// The message carries the file's name without the scratch folder, though the whole path was passed
// in.
TEST(PanelFile, UnreadableFileIsNamed) {
  const host::Result<host::Panel> panel = host::readPanel(scratchFolder() + "\\absent.txt");
  EXPECT_FALSE(panel);
  EXPECT_EQ(panel.reason(), "absent.txt: cannot read: no such file");
}

TEST(PanelFile, AFileInUseByAnotherProgramIsNamed) {
  const std::string path = writeScratch("in-use.txt", "k.throttle.gau k.throttle 0 0\n");
  // Held open the way a program that shares nothing holds a file.
  const HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileA reports failure with INVALID_HANDLE_VALUE, not null. Without the exclusive handle
  // the test would prove nothing, so it stops here.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const host::Result<host::Panel> panel = host::readPanel(path);
  // The handle must stay open until readPanel has returned, as closing it ends the exclusive hold.
  CloseHandle(held);
  EXPECT_FALSE(panel);
  EXPECT_EQ(panel.reason(), "in-use.txt: cannot read: in use by another program");
}

struct ResolveCase {
  const char* folder;
  const char* module;
  const char* path;
};

// Results are compared as text: ".." stays in the path, and "/" is the joining separator even
// after a folder written with backslashes, but is not doubled when the folder already ends in one.
// A module path that starts with a slash or a drive ignores the folder.
const ResolveCase kResolve[] = {
    {"/work/panels", "../dist/k.throttle.gau", "/work/panels/../dist/k.throttle.gau"},
    {"/work/panels/", "k.throttle.gau", "/work/panels/k.throttle.gau"},
    {"/work/panels", "/opt/k.throttle.gau", "/opt/k.throttle.gau"},
    {"C:\\panels", "k.throttle.gau", "C:\\panels/k.throttle.gau"},
    {"C:\\panels", "D:\\gauges\\k.throttle.gau", "D:\\gauges\\k.throttle.gau"},
    {".", "k.throttle.gau", "./k.throttle.gau"},
};

TEST(PanelFile, ModulePathsAreRelativeToThePanelsFolder) {
  for (const ResolveCase& c : kResolve)
    EXPECT_EQ(host::resolveModulePath(c.folder, c.module), c.path) << c.module;
}

struct GaugeSizeCase {
  const char* line;
  int width, height;  // as the panel holds them: 0, not given
};

// Every row uses X 10 and Y 20, which the test checks as constants. The last row takes W at its
// largest and H at its smallest allowed value.
const GaugeSizeCase kGaugeSizes[] = {
    {"k.throttle.gau k.throttle 10 20", 0, 0},
    {"k.throttle.gau k.throttle 10 20 30", 30, 0},
    {"k.throttle.gau k.throttle 10 20 30 40", 30, 40},
    {"\"k.throttle.gau\" k.throttle 10 20 8192 1", 8192, 1},
};

TEST(PanelFile, AGaugeLineMayGiveTheGaugesSize) {
  for (const GaugeSizeCase& c : kGaugeSizes) {
    SCOPED_TRACE(c.line);
    const host::Result<host::Panel> panel = host::parsePanel(std::string(c.line) + "\n", "panel.txt", ".");
    // These two checks stop the test on failure, because the lines below dereference the result
    // and index the first gauge.
    ASSERT_TRUE(panel) << panel.reason();
    ASSERT_EQ(panel->gauges.size(), 1u);
    EXPECT_EQ(panel->gauges[0].x, 10);
    EXPECT_EQ(panel->gauges[0].y, 20);
    EXPECT_EQ(panel->gauges[0].width, c.width);
    EXPECT_EQ(panel->gauges[0].height, c.height);
  }
}

TEST(PanelFile, GaugesStandAtTheirPlacesOnADarkPanel) {
  // Quoted and unquoted module fields, settings after the gauges they set, CRLF line ends.
  const std::string path = writeScratch(
      "panel.txt", withModules("# two knobs\r\n"
                               "\"$M/k.throttle.gau\"  k.throttle  10 20\r\n"
                               "$M/k.mixture.gau\tk.mixture 100 5\r\n"
                               "set 128=16384\r\n"));
  const host::Result<host::Panel> read = host::readPanel(path);
  ASSERT_TRUE(read) << read.reason();
  // This refers into `read`, which must outlive every use of `panel`.
  const host::Panel& panel = *read;
  EXPECT_EQ(panel.name, "panel.txt");
  ASSERT_EQ(panel.gauges.size(), 2u);
  EXPECT_EQ(panel.gauges[1].line, 3);
  // drawPanel fills this with one line per gauge, in the file's order. Only token 128 is set, so
  // the throttle shows 16384 and the mixture 0.
  std::vector<std::string> report;
  const host::Result<host::Frame> drawn = host::drawPanel(panel, report);
  ASSERT_TRUE(drawn) << drawn.reason();
  const host::Frame& picture = *drawn;
  // Throttle 60 x 92 at (10,20), mixture 63 x 83 at (100,5), plus the margin.
  EXPECT_EQ(picture.width(), 100 + 63 + host::kPanelMargin);
  // The two sides are set by different gauges: the mixture reaches farthest right (163 against
  // 70), the throttle farthest down (112 against 88).
  EXPECT_EQ(picture.height(), 20 + 92 + host::kPanelMargin);
  // The first pixel lies above and left of both gauges, the last one in the margin beyond them.
  EXPECT_EQ(picture.at(0, 0), host::kPanelColour);
  EXPECT_EQ(picture.at(picture.width() - 1, picture.height() - 1), host::kPanelColour);
  // The throttle knob pushed in (16384) at (1,14) of its gauge; the mixture knob at 0 at (7,31).
  EXPECT_EQ(report, (std::vector<std::string>{
                        "k.throttle at (10,20): SliderElement[1] x shows 16384; SliderElement[1] y shows 16384",
                        "k.mixture at (100,5): SliderElement[1] x shows 0; SliderElement[1] y shows 0"}));
  // Each sum is the gauge's place, plus the knob's place in the gauge, plus the way to the knob's
  // centre: (38,60) here and (133,62) for the mixture.
  EXPECT_NE(picture.at(10 + 1 + 27, 20 + 14 + 26), host::kPanelColour);  // knob centre
  EXPECT_NE(picture.at(100 + 7 + 26, 5 + 31 + 26), host::kPanelColour);
}

}  // namespace
}  // namespace test_pictures
