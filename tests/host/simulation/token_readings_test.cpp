// Variables as the window's title gives them: name, token, raw value, and what the gauge shows
// of it in the pilot's unit, rounded to what its scale can show.
#include <gtest/gtest.h>

#include <set>

#include "simulation/simulation.h"
#include "simulation/token_readings.h"

namespace {

struct ReadingCase {
  uint32_t token;
  double value;
  const char* text;
};

const ReadingCase kReadings[] = {
    {135, 2400, "engine RPM (135) = 2400 RPM"},
    {135, 2400.6, "engine RPM (135) = 2401 RPM"},
    {154, 65536, "RPM gauge scale (154) = 65536 → 100 %"},
    {154, 32768, "RPM gauge scale (154) = 32768 → 50 %"},
    {147, 4667.8, "oil temperature (147) = 4668 → 40 °C"},
    {147, 8190, "oil temperature (147) = 8190 → 70 °C"},
    {147, 11641, "oil temperature (147) = 11641 → 99 °C"},  // 99.5 less a little
    {148, 15000, "oil and fuel pressure (148) = 15000 → oil 60 psi, fuel 5.0 psi"},
    {148, 29880, "oil and fuel pressure (148) = 29880 → oil 120 psi, fuel 10.0 psi"},
    {148, 1000, "oil and fuel pressure (148) = 1000 → oil 4 psi, fuel 0.3 psi"},
    {128, 12000, "throttle lever (128) = 12000 → 73 %"},
    {128, 16384, "throttle lever (128) = 16384 → 100 %"},
    {130, 0, "mixture lever (130) = 0 → 0 %"},
    {130, -0.2, "mixture lever (130) = 0 → 0 %"},  // never "-0"
    {999, -0.04, "token 999 = 0"},
    {999, 12.25, "token 999 = 12.2"},
};

TEST(TokenReadings, EachVariableReadsInThePilotsUnitBesideItsRawValue) {
  for (const ReadingCase& c : kReadings) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(host::variableText(c.token, c.value), c.text);
  }
}

TEST(TokenReadings, EveryVariableOfTheTokenTableHasAReadingAndNoOtherTokenDoes) {
  std::set<uint32_t> variables, read;
  for (const host::GaugeVariable& v : host::kGaugeVariables) variables.insert(v.token);
  for (const host::TokenReading& r : host::kTokenReadings) read.insert(r.token);
  EXPECT_EQ(read, variables);
}

}  // namespace
