// The simulation that every run of a panel shares: variables by token with their initial
// values, and what a stretch of calls changed. (The lever events, as gauges send them, are
// host_calls_test.cpp's.)
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "simulation/simulation.h"

namespace {

using host::Simulation;
using host::TokenSetting;

std::vector<std::string> texts(const std::vector<TokenSetting>& settings) {
  std::vector<std::string> out;
  for (const TokenSetting& s : settings) out.push_back(std::to_string(s.token) + "=" + std::to_string(s.value));
  return out;
}

TEST(Simulation, AVariableNeverSetHoldsItsDefault) {
  // An engine standing still and cold, the levers pulled out; the RPM scale at which token 135
  // reads unchanged.
  const std::vector<TokenSetting> defaults = {{135, 0}, {154, 65536}, {147, 0}, {148, 0}, {128, 0}, {130, 0}};
  Simulation simulation;
  std::vector<TokenSetting> held;
  for (const host::GaugeVariable& known : host::kGaugeVariables) {
    SCOPED_TRACE(known.name);
    EXPECT_EQ(simulation.variable(known.token), known.initial);
    held.push_back({known.token, simulation.variable(known.token)});
  }
  EXPECT_EQ(texts(held), texts(defaults));
  EXPECT_EQ(simulation.variable(999), 0.0);
  EXPECT_TRUE(simulation.variables().empty());
  simulation.setVariables(std::vector<TokenSetting>{{135, 2400}, {999, -1}});
  EXPECT_EQ(simulation.variable(135), 2400);
  EXPECT_EQ(simulation.variable(999), -1);
  EXPECT_EQ(simulation.variables().size(), 2u);
}

TEST(Simulation, TheTokensReadAreThoseGaugesReadNotThoseSetOrLookedAt) {
  Simulation simulation;
  simulation.setVariable(136, 5);
  EXPECT_EQ(simulation.variable(135), 0.0);
  EXPECT_TRUE(simulation.tokensRead().empty());
  EXPECT_EQ(simulation.readByGauge(136), 5.0);
  EXPECT_EQ(simulation.readByGauge(154), 65536.0);
  EXPECT_EQ(simulation.readByGauge(136), 5.0);
  EXPECT_EQ(simulation.tokensRead(), (std::set<uint32_t>{136, 154}));
}

TEST(Simulation, TheGaugeVariablesAreTheSixTheShippedGaugesRead) {
  std::vector<uint32_t> tokens;
  for (const host::GaugeVariable& known : host::kGaugeVariables) tokens.push_back(known.token);
  EXPECT_EQ(tokens, (std::vector<uint32_t>{135, 154, 147, 148, 128, 130}));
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
