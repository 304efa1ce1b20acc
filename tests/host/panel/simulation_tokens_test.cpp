// Where a panel's simulation starts: every token a shipped gauge reads at its default, so a
// panel or profile that sets only the engine's RPM (token 135) shows that RPM, as one that also
// sets the RPM scale (token 154) to 65536 does; the README lists the tokens as the host has them;
// the tokens each shipped gauge reads, as the host learns them from the gauge's own requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "module_folder.h"
#include "panel/live_panel.h"
#include "simulation/simulation.h"

namespace test_pictures {
namespace {

host::Panel tachometer(std::vector<host::TokenSetting> settings) {
  host::Panel panel;
  panel.name = "tachometer.txt";
  panel.folder = test_modules::moduleDir();
  panel.gauges = {{.module = "VELK_TORVANE_RPM.gau", .gauge = "VELK_TORVANE_RPM", .x = 0, .y = 0, .line = 1}};
  panel.settings = std::move(settings);
  return panel;
}

struct Drawn {
  host::Frame picture;
  std::vector<std::string> report;
};

Drawn draw(const host::Panel& panel) {
  Drawn drawn;
  const host::Result<host::Frame> picture = host::drawPanel(panel, drawn.report);
  EXPECT_TRUE(picture) << picture.reason();
  if (picture) drawn.picture = *picture;
  return drawn;
}

TEST(SimulationTokens, APanelThatSetsOnlyTheRpmShowsIt) {
  const Drawn scaled = draw(tachometer({{135, 2400}, {154, 65536}}));
  const Drawn alone = draw(tachometer({{135, 2400}}));
  EXPECT_EQ(alone.report, (std::vector<std::string>{"VELK_TORVANE_RPM at (0,0): NeedleElement[1] shows 2400"}));
  EXPECT_EQ(alone.report, scaled.report);
  ASSERT_EQ(alone.picture.width(), scaled.picture.width());
  ASSERT_EQ(alone.picture.height(), scaled.picture.height());
  EXPECT_EQ(std::memcmp(alone.picture.bytes(), scaled.picture.bytes(), size_t{4} * alone.picture.width() * alone.picture.height()), 0);
}

TEST(SimulationTokens, APanelWithoutSetLinesShowsTheEngineStandingStill) {
  const Drawn standing = draw(tachometer({}));
  EXPECT_EQ(standing.report, (std::vector<std::string>{"VELK_TORVANE_RPM at (0,0): NeedleElement[1] shows 0"}));
}

TEST(SimulationTokens, AProfileThatSetsOnlyTheRpmShowsItFromTheFirstFrame) {
  host::LivePanel live;
  const host::Result<void> started = live.start(tachometer({}), {{135, 1800}});
  ASSERT_TRUE(started) << started.reason();
  live.frame();
  EXPECT_EQ(live.shownValues(), (std::vector<std::string>{"VELK_TORVANE_RPM at (0,0): NeedleElement[1] shows 1800"}));
  live.setVariable(135, 2200);
  live.frame();
  EXPECT_EQ(live.shownValues(), (std::vector<std::string>{"VELK_TORVANE_RPM at (0,0): NeedleElement[1] shows 2200"}));
}

struct ReadCase {
  const char* module;
  const char* gauge;
  std::set<uint32_t> tokens;
};

// The needles' and sliders' variables, and the tachometer's scale, a module variable it has the
// host fill (InitializeVariable, ReadVariable).
const ReadCase kReads[] = {
    {"VELK_TORVANE_RPM.gau", "VELK_TORVANE_RPM", {135, 154}},
    {"Quon.Oil.gau", "quon.oil", {147, 148}},
    {"k.throttle.gau", "k.throttle", {128}},
    {"k.mixture.gau", "k.mixture", {130}},
};

TEST(SimulationTokens, EachShippedGaugeReadsItsTokensAsItStartsAndTogetherTheGaugeVariables) {
  std::set<uint32_t> all;
  for (const ReadCase& c : kReads) {
    SCOPED_TRACE(c.module);
    host::Panel panel = tachometer({{99999, 1}});
    panel.gauges[0].module = c.module;
    panel.gauges[0].gauge = c.gauge;
    host::LivePanel live;
    const host::Result<void> started = live.start(panel);
    ASSERT_TRUE(started) << started.reason();
    EXPECT_EQ(live.simulation().tokensRead(), c.tokens);
    live.frame();
    EXPECT_EQ(live.simulation().tokensRead(), c.tokens);
    all.insert(c.tokens.begin(), c.tokens.end());
  }
  std::set<uint32_t> known;
  for (const host::GaugeVariable& variable : host::kGaugeVariables) known.insert(variable.token);
  EXPECT_EQ(all, known);
}

/// The README's row for a token: "| 154 | RPM gauge scale | 1/65536: ... | 65536 |".
std::string readmeRow(const host::GaugeVariable& known) {
  char value[32];
  std::snprintf(value, sizeof value, "%.17g", known.initial);
  return "| " + std::to_string(known.token) + " | " + known.name + " | " + known.unit + " | " + value + " |";
}

TEST(SimulationTokens, TheReadmeListsEveryTokenWithItsNameUnitAndDefault) {
  std::ifstream file(GAUGE_SOURCE_DIR "/README.md", std::ios::binary);
  ASSERT_TRUE(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  for (const host::GaugeVariable& known : host::kGaugeVariables)
    EXPECT_NE(std::find(lines.begin(), lines.end(), readmeRow(known)), lines.end()) << readmeRow(known);
}

}  // namespace
}  // namespace test_pictures
