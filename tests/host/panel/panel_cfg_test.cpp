// The host's panel configuration: each line and file to the exact findings of `check`, the
// same panel in both panel files drawing the same picture, gauges the bench cannot show drawn
// as placeholders while the rest run, the Gauges folder found from the panel's place, and the
// BMP backgrounds read in both depths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bmp_pictures.h"
#include "drawing/placeholder.h"
#include "files/bmp_file.h"
#include "panel/cfg_panel.h"
#include "panel/live_panel.h"
#include "panel/module_lookup.h"
#include "panel/open_panel.h"
#include "panel/panel_check.h"
#include "panel/panel_file.h"
#include "drawing_support.h"
#include "scratch.h"

namespace test_pictures {
namespace {

/// A folder of its own for one case, made afresh (a process of an earlier run with the same id
/// may have left one), with `files` in it (name, bytes).
std::string caseFolder(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
  const std::string folder = scratchFolder() + "\\" + name;
  // This overload throws when something cannot be removed, such as a file that is still open, so
  // the test stops there instead of running on leftovers. A folder that does not exist is no
  // error.
  std::filesystem::remove_all(folder);
  CreateDirectoryA(folder.c_str(), nullptr);
  // Binary mode keeps "\n" as one byte and the BMP bytes unchanged. The stream is a temporary,
  // closed at the end of the statement, so the file is complete before the host reads it.
  for (const auto& [file, bytes] : files) std::ofstream(folder + "\\" + file, std::ios::binary) << bytes;
  return folder;
}

// 400 pixels wide to go with size_mm=400 in the good panel: 400 pixels over 400 units makes a unit
// one pixel, so positions and sizes in the expected findings can be read straight off the gauge
// lines.
const std::string kBackground = bmpBytes(host::Frame(400, 200, {90, 90, 90, 255}), 24);

/// The good panel that each case changes in one place: two knobs at their default size (60
/// units; the throttle 60 x 92 pixels, the mixture 60 x 79, its bitmap's shape), one pixel a
/// unit.
constexpr const char* kGoodPanel =
    "[Window Titles]\n"                              // 1
    "Window00=Main\n"                                // 2
    "\n"                                             // 3
    "[Window00]\n"                                   // 4
    "file=panel.bmp\n"                               // 5
    "size_mm=400\n"                                  // 6
    "gauge00=k.throttle!k.throttle, 10, 10\n"        // 7
    "gauge01=k.mixture!k.mixture, 80, 10\n";         // 8

/// The good panel with line `line` (from 1) replaced by `text` ("" removes it; a text of
/// several lines adds them there).
std::string changed(int line, const std::string& text) {
  // Copies the good panel line by line, counting from 1. Every line of kGoodPanel must end with a
  // newline: without one, find would give npos, end + 1 would wrap to 0 and the loop would start
  // over for ever.
  std::string out;
  int number = 1;
  const std::string good = kGoodPanel;
  for (size_t at = 0; at < good.size(); ++number) {
    const size_t end = good.find('\n', at);
    const std::string was = good.substr(at, end - at + 1);
    out += number == line ? (text.empty() ? "" : text + "\n") : was;
    at = end + 1;
  }
  return out;
}

// The findings are compared as a whole list, so their order counts as well as their text; in the
// table they run in order of line number.
struct CheckCase {
  const char* what;
  std::string text;
  std::vector<std::string> findings;  // after the line naming the modules' folder
};

const std::string kWindowNote =
    "panel.cfg:4: note: window 00 \"Main\": background panel.bmp, 400 x 200 pixels; size_mm 400: a unit is 1 pixels";
// The middle of both numbering warnings; the cases add the gauge names on either side.
const std::string kBreak = ": the host's panel system may stop at the break, so ";

const CheckCase kCheckCases[] = {
    {"the good panel", kGoodPanel, {kWindowNote}},
    {"a module file in another case, found as the host's file system finds it",
     changed(7, "gauge00=K.THROTTLE!k.throttle, 10, 10"), {kWindowNote}},
    {"a size given in units", changed(7, "gauge00=k.throttle!k.throttle, 10, 10, 30, 40"), {kWindowNote}},
    {"a module that is not there", changed(8, "gauge01=k.throtle!k.throttle, 80, 10"),
     {kWindowNote, "panel.cfg:8: error: k.throtle.gau: no such module in $M (--gauges; matched without regard to case)"}},
    {"a gauge name in another case", changed(8, "gauge01=k.mixture!K.Mixture, 80, 10"),
     {kWindowNote, "panel.cfg:8: error: gauge \"K.Mixture\" not in k.mixture.gau, which holds k.mixture (only the case "
                   "differs: the host matches gauge names byte for byte)"}},
    {"a misspelt gauge name", changed(8, "gauge01=k.mixture!k.mixtur, 80, 10"),
     {kWindowNote, "panel.cfg:8: error: gauge \"k.mixtur\" not in k.mixture.gau, which holds k.mixture"}},
    {"a module that fails the host's checks", changed(8, "gauge01=malformed.kind_2, 80, 10"),
     {kWindowNote, "panel.cfg:8: error: malformed.kind_2.gau: ElementHeader[1].kind: unknown element kind 2"}},
    {"a gauge line without Y", changed(8, "gauge01=k.mixture!k.mixture, 80"),
     {kWindowNote, "panel.cfg:8: error: gauge01 has 2 field(s), not the 3 to 5 of FILE!GAUGE, X, Y[, W[, H]]"}},
    {"a letter O for a zero", changed(8, "gauge01=k.mixture!k.mixture, 8O, 10"),
     {kWindowNote, "panel.cfg:8: error: gauge01 X \"8O\" is not a whole number from -100000 to 100000"}},
    {"a width of 0", changed(8, "gauge01=k.mixture!k.mixture, 80, 10, 0"),
     {kWindowNote, "panel.cfg:8: error: gauge01 W 0 is not a size above 0"}},
    {"no gauge after the '!'", changed(8, "gauge01=k.mixture!, 80, 10"),
     {kWindowNote, "panel.cfg:8: error: gauge01 names no gauge after '!' (expected FILE!GAUGE, X, Y[, W[, H]])"}},
    {"a line that is no key", changed(3, "the knobs"),
     {"panel.cfg:3: error: expected [SECTION] or KEY=VALUE, got \"the knobs\"", kWindowNote}},
    {"a background that is not there", changed(5, "file=nope.bmp"),
     {"panel.cfg:5: error: nope.bmp: cannot read: no such file"}},
    {"a gauge past the background", changed(8, "gauge01=k.mixture!k.mixture, 380, 10"),
     {kWindowNote, "panel.cfg:8: warning: gauge01 covers pixels (380,10) to (440,89), past the window's background of "
                   "400 x 200 pixels: the part past it is not shown"}},
    {"two gauges that overlap", changed(8, "gauge01=k.mixture!k.mixture, 40, 10"),
     {kWindowNote, "panel.cfg:8: warning: gauge01 overlaps gauge00 (line 7) by 30 x 79 pixels"}},
    {"a break in the gauges' numbering", changed(8, "gauge02=k.mixture!k.mixture, 80, 10"),
     {kWindowNote, "panel.cfg:8: warning: gauge02 follows gauge00 with no gauge01" + kBreak +
                       "gauge02 and later may never load (the bench reads them)"}},
    {"gauges that start at 01", changed(7, "gauge02=k.throttle!k.throttle, 10, 10"),
     {kWindowNote, "panel.cfg:8: warning: gauge01 follows no gauge00" + kBreak +
                       "gauge01 and later may never load (the bench reads them)"}},
    {"a gauge number of one digit", changed(8, "gauge1=k.mixture!k.mixture, 80, 10"),
     {kWindowNote, "panel.cfg:8: warning: gauge1: the host names gauges gauge01; whether it reads gauge1 is not known "
                   "(the bench does)"}},
    {"a key given twice, in another case", changed(6, "size_mm=400\nFILE=other.bmp"),
     {kWindowNote, "panel.cfg:7: warning: FILE of [Window00] given twice (first at line 5): the bench reads line 5; "
                   "which one the host reads is not known"}},
    {"a section given twice", std::string(kGoodPanel) + "[window00]\ngauge02=k.mixture!k.mixture, 200, 10\n",
     {kWindowNote, "panel.cfg:9: warning: section [window00] given twice (first at line 4): the bench reads line 4; "
                   "which one the host reads is not known"}},
    {"a window listed without its section", changed(2, "Window00=Main\nWindow01=Radios"),
     {"panel.cfg:3: warning: Window01 is listed in [Window Titles] but has no [Window01] section",
      "panel.cfg:5: note: window 00 \"Main\": background panel.bmp, 400 x 200 pixels; size_mm 400: a unit is 1 pixels"}},
    {"a window not listed", changed(2, ""),
     {"panel.cfg:3: warning: [Window00] is not listed in [Window Titles] (no Window00=TITLE): the host may not open it "
      "(the bench does)",
      "panel.cfg:3: note: window 00: background panel.bmp, 400 x 200 pixels; size_mm 400: a unit is 1 pixels"}},
    {"a size_mm with a height", changed(6, "size_mm=400,200"),
     {kWindowNote, "panel.cfg:6: warning: size_mm's height 200 is not used: the bench scales the window both ways by "
                   "its width; whether the host scales heights by it is not known"}},
    {"a size_mm that is no number", changed(6, "size_mm=wide"),
     {"panel.cfg:4: note: window 00 \"Main\": background panel.bmp, 400 x 200 pixels; no size_mm: a unit is 1 pixels",
      "panel.cfg:6: error: size_mm \"wide\" is not a width above 0 (or WIDTH,HEIGHT)"}},
    {"keys and sections the bench passes over, and the keys it only shows",
     changed(6, "size_mm=400 // the panel's width\nposition=7\nVISIBLE=1\nident=MAIN_PANEL\nnomenu=1\n"
                "; the views\n[Views]\neye=0\n[Window00]"),
     {"panel.cfg:4: note: window 00 \"Main\": background panel.bmp, 400 x 200 pixels; size_mm 400: a unit is 1 pixels; "
      "position=7, VISIBLE=1, ident=MAIN_PANEL (read, not used for drawing)",
      "panel.cfg:10: note: key nomenu of [Window00] is not read by the bench: passed over",
      "panel.cfg:12: note: section [Views] is not read by the bench: passed over",
      "panel.cfg:14: warning: section [Window00] given twice (first at line 4): the bench reads line 4; which one the "
      "host reads is not known"}},
};

std::string withModules(std::string text) {
  // Each search starts again from the front, so this ends only if the module folder's own path
  // does not contain "$M". The text is taken by value, which leaves the tables unchanged.
  for (size_t at; (at = text.find("$M")) != std::string::npos;) text.replace(at, 2, test_modules::moduleDir());
  return text;
}

TEST(PanelCfg, CheckGivesTheExactFindingsOfEachLine) {
  int index = 0;
  for (const CheckCase& c : kCheckCases) {
    SCOPED_TRACE(c.what);
    // Numbered folders keep the files of one case away from the next. The background is always
    // written as panel.bmp, so the case that asks for nope.bmp finds nothing, and the one that
    // adds FILE=other.bmp passes only if the first key is the one used.
    const std::string folder =
        caseFolder("check-" + std::to_string(index++), {{"panel.cfg", c.text}, {"panel.bmp", kBackground}});
    const host::PanelCheck check = host::checkPanelCfg(folder + "\\panel.cfg", test_modules::moduleDir());
    std::vector<std::string> lines;
    for (const host::Finding& finding : check.findings) lines.push_back(host::findingLine(check.name, finding));
    // Every check of a readable file opens with the folder note, which is why the table leaves it
    // out. It ends in (--gauges) because the folder was passed in and not looked up.
    std::vector<std::string> expected{withModules("panel.cfg: note: modules looked for in $M (--gauges)")};
    for (const std::string& line : c.findings) expected.push_back(withModules(line));
    EXPECT_EQ(lines, expected);
    // Whether an error is due is worked out from the expected lines themselves. Two overlapping
    // gauges give a note and a warning, so anyError must be false there; a misspelt gauge name
    // makes it true.
    const bool error = std::any_of(expected.begin(), expected.end(),
                                   [](const std::string& line) { return line.find(": error: ") != std::string::npos; });
    EXPECT_EQ(host::anyError(check.findings), error);
  }
}

TEST(PanelCfg, AFileThatCannotBeReadIsOneError) {
  // With no file to read there is no folder note either, and the finding carries no line number.
  const host::PanelCheck check = host::checkPanelCfg(scratchFolder() + "\\absent.cfg", "");
  ASSERT_EQ(check.findings.size(), 1u);
  EXPECT_EQ(host::findingLine(check.name, check.findings[0]), "absent.cfg: error: cannot read: no such file");
}

/// The same two knobs, both panel files: the bench's own (set by a line) and the host's, its
/// gauges at their bitmaps' widths, on a background of the dark panel's colour and size.
TEST(PanelCfg, BothPanelFilesOfTheSamePanelDrawTheSamePicture) {
  const std::string own = caseFolder(
      "both-own", {{"panel.txt", withModules("$M/k.throttle.gau k.throttle 10 20\n$M/k.mixture.gau k.mixture 100 5\n"
                                             "set 128=16384\n")}});
  // The background has to be as large as the picture the bench's own panel file gives. The mixture
  // reaches furthest right, 100 + 63, and the throttle furthest down, 20 + 92; the margin is added
  // to both.
  const int width = 100 + 63 + host::kPanelMargin, height = 20 + 92 + host::kPanelMargin;
  // Without size_mm a unit is one pixel, so W 60 and 63 are the bitmaps' own widths. The file also
  // takes some by-ways that must make no difference: Panel.BMP in another case than the file on
  // disk, a gauge line with no '!', and a background of 8 bits whose palette holds a single
  // colour.
  const std::string hosts = caseFolder(
      "both-cfg", {{"panel.cfg", "[Window Titles]\nWindow00=Knobs\n[Window00]\nfile=Panel.BMP\n"
                                 "gauge00=k.throttle!k.throttle, 10, 20, 60\ngauge01=k.mixture, 100, 5, 63\n"},
                   {"panel.bmp", bmpBytes(host::Frame(width, height, host::kPanelColour), 8)}});
  std::vector<std::string> warnings;
  host::Result<host::Panel> ownPanel = host::openPanel(own + "\\panel.txt", {}, warnings);
  host::Result<host::Panel> cfgPanel = host::openPanel(hosts + "\\panel.cfg", {.window = 0, .gauges = test_modules::moduleDir()}, warnings);
  ASSERT_TRUE(ownPanel) << ownPanel.reason();
  ASSERT_TRUE(cfgPanel) << cfgPanel.reason();
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  // The lever setting comes from the "set" line of the bench's own file, and the cfg text has
  // nothing like it. Without this copy the two panels would be drawn from different settings.
  cfgPanel->settings = ownPanel->settings;
  std::vector<std::string> ownReport, cfgReport;
  const host::Result<host::Frame> ownPicture = host::drawPanel(*ownPanel, ownReport);
  const host::Result<host::Frame> cfgPicture = host::drawPanel(*cfgPanel, cfgReport);
  ASSERT_TRUE(ownPicture) << ownPicture.reason();
  ASSERT_TRUE(cfgPicture) << cfgPicture.reason();
  EXPECT_EQ(cfgReport, ownReport);
  // Sizes are asserted first because the loop below reads both pictures at the same coordinates.
  ASSERT_EQ(cfgPicture->width(), ownPicture->width());
  ASSERT_EQ(cfgPicture->height(), ownPicture->height());
  int differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) differing += !(cfgPicture->at(x, y) == ownPicture->at(x, y));
  EXPECT_EQ(differing, 0);
}

struct PlaceholderCase {
  const char* what;
  const char* line;
  const char* warning;
  const char* kind;
};

const PlaceholderCase kPlaceholders[] = {
    {"no module", "gauge01=k.throtle!k.throttle, 200, 20, 50, 40",
     "panel.cfg:6: warning: k.throtle.gau: no such module in $M (--gauges; matched without regard to case); drawn as a "
     "placeholder",
     "no module"},
    {"a module the host's checks refuse", "gauge01=malformed.kind_2!fixture, 200, 20, 50, 40",
     "panel.cfg:6: warning: malformed.kind_2.gau: ElementHeader[1].kind: unknown element kind 2; drawn as a placeholder",
     "module refused"},
    {"a gauge the module does not hold", "gauge01=Quon.Oil!Quon.Oil, 200, 20, 50, 40",
     "panel.cfg:6: warning: gauge \"Quon.Oil\" not in Quon.Oil.gau, which holds quon.oil (only the case differs: the "
     "host matches gauge names byte for byte); drawn as a placeholder",
     "gauge not in module"},
};

TEST(PanelCfg, AGaugeTheBenchCannotShowIsAPlaceholderAndTheRestRun) {
  int index = 0;
  for (const PlaceholderCase& c : kPlaceholders) {
    SCOPED_TRACE(c.what);
    // There is no size_mm here, so the box of 50 x 40 units is 50 x 40 pixels.
    const std::string folder = caseFolder(
        "placeholder-" + std::to_string(index++),
        {{"panel.cfg", std::string("[Window Titles]\nWindow00=Main\n[Window00]\nfile=panel.bmp\n"
                                   "gauge00=k.mixture!k.mixture, 10, 10, 63\n") + c.line + "\n"},
         {"panel.bmp", kBackground}});
    std::vector<std::string> warnings;
    const host::Result<host::Panel> panel =
        host::openPanel(folder + "\\panel.cfg", {.window = 0, .gauges = test_modules::moduleDir()}, warnings);
    // A gauge that cannot be shown must fail neither opening nor starting the panel; it comes out
    // as a warning from the live panel.
    ASSERT_TRUE(panel) << panel.reason();
    host::LivePanel live;
    ASSERT_TRUE(live.start(*panel));
    EXPECT_EQ(live.warnings(), std::vector<std::string>{withModules(c.warning)});
    live.frame();
    // The mixture alone is listed, since the placeholder has no values to show. Both axes are at
    // 0, as the panel sets no token.
    EXPECT_EQ(live.shownValues(),
              std::vector<std::string>{"k.mixture at (10,10): SliderElement[1] x shows 0; SliderElement[1] y shows 0"});
    EXPECT_TRUE(live.placeholder(1));
    // The window is as large as its background, not as the area its gauges cover.
    EXPECT_EQ(live.width(), 400);
    EXPECT_EQ(live.height(), 200);
    // The placeholder's 50 x 40 box, framed in its ink, on the background.
    EXPECT_EQ(live.picture().at(200, 20), host::kPlaceholderInk);
    // The last pixel inside the box is (200 + 50 - 1, 20 + 40 - 1) = (249,59). The two points
    // checked next lie one step outside opposite corners and must still be the background's grey.
    EXPECT_EQ(live.picture().at(249, 59), host::kPlaceholderInk);
    EXPECT_EQ(live.picture().at(250, 60), (host::Rgba{90, 90, 90, 255}));
    EXPECT_EQ(live.picture().at(199, 19), (host::Rgba{90, 90, 90, 255}));
    EXPECT_EQ(live.describe(live.pointerAt({225, 40})), live.gaugeName(1) + ", cursor -1 | a placeholder: " + c.kind);
    EXPECT_EQ(live.press({225, 40}).stopped, true);
    live.stop();
    // Asked after stop(), as in the live panel's fault test, where a gauge that crashed gives
    // false and one that ran gives true.
    EXPECT_TRUE(live.killed(0));
  }
}

TEST(PanelCfg, TheGaugesFolderIsFoundFromThePanelsPlace) {
  const std::string sim = caseFolder("sim", {});
  const std::string panel = sim + "\\aircraft\\Trainer\\PANEL\\panel.cfg";
  // CreateDirectoryA makes one level at a time, so parents come first. The panel.cfg itself is not
  // written: the lookup works from its path. The folder names differ in case from the
  // SIM/Aircraft/NAME/Panel pattern and must match all the same.
  for (const char* folder : {"\\aircraft", "\\aircraft\\Trainer", "\\aircraft\\Trainer\\PANEL"})
    CreateDirectoryA((sim + folder).c_str(), nullptr);
  // This has to run before GAUGES is created below; caseFolder has emptied the folder, so none is
  // left from an earlier run.
  const host::GaugesFolder before = host::gaugesFolderFor(panel, "");
  EXPECT_EQ(before.why, "the bench's own modules: no folder " + sim + "/Gauges");
  CreateDirectoryA((sim + "\\GAUGES").c_str(), nullptr);
  const host::GaugesFolder found = host::gaugesFolderFor(panel, "");
  // The path carries the name as it is on disk, GAUGES, not the spelling that was looked for.
  EXPECT_EQ(found.path, sim + "/GAUGES");
  EXPECT_EQ(found.why, "the simulator's Gauges folder");
  // A folder given by the caller wins even though the simulator's now exists.
  EXPECT_EQ(host::gaugesFolderFor(panel, "D:\\mine").path, "D:\\mine");
  // GAUGES lies right beside this panel, yet it is not used, because the panel's path does not
  // have the expected folders above it.
  EXPECT_EQ(host::gaugesFolderFor(sim + "\\panel.cfg", "").why,
            "the bench's own modules: the panel lies in no SIM/Aircraft/NAME/Panel folder");
}

struct BmpCase {
  const char* what;
  std::string bytes;
  const char* error;  // "": reads back as the picture
};

// The rows differ, so a picture read upside down shows, and pure red and blue show swapped
// channels. Three pixels a row need padding in both depths: 9 bytes become 12, and 3 become 4.
// Through a palette the colours are numbered in the order met: red 0, green 1, blue 2, the dark
// one 3.
host::Frame fourColours() {
  host::Frame picture(3, 2);
  picture.at(0, 0) = {255, 0, 0, 255};
  picture.at(1, 0) = {0, 255, 0, 255};
  picture.at(2, 0) = {0, 0, 255, 255};
  for (int x = 0; x < 3; ++x) picture.at(x, 1) = {10, 20, 30, 255};
  return picture;
}

// Overwrites `size` bytes at `at`, lowest byte first as BMP stores numbers; the value 32 in 2
// bytes becomes 20 00 in hex. The range must lie inside `bytes`.
std::string patched(std::string bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
  return bytes;
}

// Offsets count from the start of the file: 28 is bits a pixel, 30 the compression, 46 the number
// of palette colours. The 24-bit file has 54 + 2 * 12 = 78 bytes, so cutting it to 60 leaves 6 of
// its 24 pixel bytes. With the palette count cut from 4 to 2, blue at (2,0) has index 2 and is
// refused. The bottom row, stored first, has index 3 and is out of range too, but the error names
// the first such pixel from the top.
const BmpCase kBmpCases[] = {
    {"24 bits, bottom-up", bmpBytes(fourColours(), 24), ""},
    {"24 bits, top-down", bmpBytes(fourColours(), 24, true), ""},
    {"8 bits with a palette", bmpBytes(fourColours(), 8), ""},
    {"not a BMP", "GIF89a" + std::string(60, '\0'), "x.bmp: not a BMP picture (no BM header)"},
    {"32 bits", patched(bmpBytes(fourColours(), 24), 28, 32, 2), "x.bmp: 32 bits a pixel; only 8 (with a palette) and 24 are read"},
    {"compressed", patched(bmpBytes(fourColours(), 8), 30, 1, 4), "x.bmp: compressed (compression 1); only uncompressed pictures are read"},
    {"cut short", bmpBytes(fourColours(), 24).substr(0, 60), "x.bmp: pixels run past the end of the file (60 bytes)"},
    {"a pixel past the palette", patched(bmpBytes(fourColours(), 8), 46, 2, 4), "x.bmp: pixel (2,0) names colour 2 of a palette of 2"},
};

TEST(BmpFile, ReadsBothDepthsAndRefusesTheRestByName) {
  for (const BmpCase& c : kBmpCases) {
    SCOPED_TRACE(c.what);
    const host::Result<host::Frame> read = host::parseBmp(c.bytes, "x.bmp");
    // A refused picture holds no frame, so the case ends here, before anything reads through the
    // result.
    if (*c.error) {
      EXPECT_EQ(read.reason(), c.error);
      continue;
    }
    ASSERT_TRUE(read) << read.reason();
    const host::Frame expected = fourColours();
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(read->at(x, y), expected.at(x, y)) << x << "," << y;
  }
}

}  // namespace
}  // namespace test_pictures
