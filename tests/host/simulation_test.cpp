// The simulation that every run of a panel shares: variables by token with their initial
// values, the lever events held to the lever range, and what a stretch of calls changed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "simulation/simulation.h"

namespace {

using host::Simulation;
using host::render::TokenSetting;

std::vector<std::string> texts(const std::vector<TokenSetting>& settings) {
  std::vector<std::string> out;
  for (const TokenSetting& s : settings) out.push_back(std::to_string(s.token) + "=" + std::to_string(s.value));
  return out;
}

TEST(Simulation, AVariableNeverSetHoldsItsInitialValue) {
  Simulation simulation;
  for (const host::GaugeVariable& known : host::kGaugeVariables) {
    SCOPED_TRACE(known.name);
    EXPECT_EQ(simulation.variable(known.token), known.initial);
    EXPECT_EQ(known.initial, 0.0);
  }
  EXPECT_EQ(simulation.variable(999), 0.0);
  EXPECT_TRUE(simulation.variables().empty());
  simulation.setVariables(std::vector<TokenSetting>{{135, 2400}, {999, -1}});
  EXPECT_EQ(simulation.variable(135), 2400);
  EXPECT_EQ(simulation.variable(999), -1);
  EXPECT_EQ(simulation.variables().size(), 2u);
}

TEST(Simulation, TheGaugeVariablesAreTheSixTheShippedGaugesRead) {
  std::vector<uint32_t> tokens;
  for (const host::GaugeVariable& known : host::kGaugeVariables) tokens.push_back(known.token);
  EXPECT_EQ(tokens, (std::vector<uint32_t>{135, 154, 147, 148, 128, 130}));
}

// The lever events set their tokens, held to 0..16384; any other event moves nothing.
struct LeverCase {
  uint32_t event;
  int32_t value;
  uint32_t token;  // 0: no token moves
  double set;
};
const LeverCase kLevers[] = {
    {65697, 8192, 128, 8192.0}, {65697, -5, 128, 0.0},    {65697, 20000, 128, 16384.0},
    {65773, 16384, 130, 16384.0}, {65773, 123, 130, 123.0}, {1, 500, 0, 0.0},
};

TEST(Simulation, LeverEventsSetTheirTokensHeldToTheLeverRange) {
  for (const LeverCase& c : kLevers) {
    SCOPED_TRACE(std::to_string(c.event) + " " + std::to_string(c.value));
    Simulation simulation;
    EXPECT_EQ(simulation.sendEvent(c.event, c.value), c.token != 0);
    const host::LeverEvent* lever = host::leverEvent(c.event);
    if (c.token == 0) {
      EXPECT_EQ(lever, nullptr);
      EXPECT_TRUE(simulation.variables().empty());
      continue;
    }
    ASSERT_NE(lever, nullptr);
    EXPECT_EQ(lever->token, c.token);
    EXPECT_EQ(simulation.variable(c.token), c.set);
    EXPECT_EQ(simulation.variables().size(), 1u);
  }
}

TEST(Simulation, ChangesAreTheVariablesThatNowHoldAnotherValueInTokenOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Simulation simulation;
  simulation.setVariables(std::vector<TokenSetting>{{130, 5}, {135, 2400}, {147, nan}});
  simulation.setVariable(200, 1);  // not watched: set before
  simulation.watchChanges();
  simulation.setVariable(135, 2400);  // the same value: no change
  simulation.setVariable(147, nan);  // NaN again: no change
  simulation.setVariable(130, 9);
  simulation.setVariable(130, 5);  // back to what it held: no change
  simulation.sendEvent(65697, 100);  // token 128, never set before
  simulation.setVariable(128, 0);  // a variable never set counts as changed even at 0
  simulation.setVariable(129, 7);
  EXPECT_EQ(texts(simulation.takeChanges()), texts({{128, 0}, {129, 7}}));
  // No longer watched.
  simulation.setVariable(135, 1);
  EXPECT_TRUE(simulation.takeChanges().empty());
}

TEST(Simulation, UndoGivesEveryVariableSetSinceTheWatchBackWhatItHeld) {
  Simulation simulation;
  simulation.setVariable(135, 2400);
  simulation.watchChanges();
  simulation.setVariable(135, 3000);
  simulation.setVariable(135, 3100);
  simulation.sendEvent(65773, 4000);
  simulation.undoChanges();
  EXPECT_EQ(simulation.variable(135), 2400);
  EXPECT_EQ(simulation.variables().count(130), 0u);  // never set before: unset again
  EXPECT_EQ(simulation.variables().size(), 1u);
}

}  // namespace
