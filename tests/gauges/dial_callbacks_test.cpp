// The value callbacks of the two dial gauges, called by the stand-in host on the modules' own
// needle variables, each table at the Windows default x87 precision and at extended precision.
// Results are compared bit for bit; so is what each callback leaves in the variable.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "gauge_modules.h"
#include "raw_bytes.h"

namespace gauges_test {
namespace {

using raw::bits;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

gauge::NeedleElement& needle(host::Module& module, size_t childIndex) {
  return *reinterpret_cast<gauge::NeedleElement*>(module.elements().at(1 + childIndex));
}

/// Calls a needle's own callback on its own variable holding `raw`, at x87 control word `word`.
double callNeedle(host::GaugeRun& host, gauge::NeedleElement& needle, double raw, uint16_t word) {
  needle.variable.currentValue = raw;
  host.setModuleControlWord(word);
  const double result = host.callValue(needle.valueCallback, &needle.variable).value();
  EXPECT_EQ(host.lastStackImbalance(), 0);
  EXPECT_EQ(host.lastModuleControlWord(), word);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Oil gauge: a copy of the reading divided, capped by a strict test, NaN and negatives to 0.

enum OilNeedle : size_t { OilTemperature = 0, OilPressure = 1, FuelPressure = 2 };

struct OilCase {
  OilNeedle needle;
  double raw;
  double expected;
};

const OilCase kOilCases[] = {
    // Oil temperature: raw / 117, 0 to 100.
    {OilTemperature, 5850.0, 50.0},
    {OilTemperature, 11700.0, 100.0},  // exactly the limit
    {OilTemperature, 11700.000000000002, 100.0},  // just above it
    {OilTemperature, 20000.0, 100.0},
    {OilTemperature, 1.0, 0x1.1811811811812p-7},  // 1 / 117, the nearest double
    {OilTemperature, 0.0, 0.0},
    {OilTemperature, -1.0, 0.0},
    {OilTemperature, -kInf, 0.0},
    {OilTemperature, kInf, 100.0},
    {OilTemperature, kNaN, 0.0},
    // Oil pressure: raw / 250, 0 to 100.
    {OilPressure, 15000.0, 60.0},
    {OilPressure, 25000.0, 100.0},  // exactly the limit
    {OilPressure, 30000.0, 100.0},
    {OilPressure, 100.0, 0.4},
    {OilPressure, 0.0, 0.0},
    {OilPressure, -250.0, 0.0},
    {OilPressure, -kInf, 0.0},
    {OilPressure, kInf, 100.0},
    {OilPressure, kNaN, 0.0},
    // Fuel pressure: the same token / 3000, 0 to 10.
    {FuelPressure, 15000.0, 5.0},
    {FuelPressure, 25000.0, 0x1.0aaaaaaaaaaabp+3},  // 8.333..., the nearest double
    {FuelPressure, 30000.0, 10.0},  // exactly the limit
    {FuelPressure, 40000.0, 10.0},
    {FuelPressure, 0.0, 0.0},
    {FuelPressure, -3000.0, 0.0},
    {FuelPressure, -kInf, 0.0},
    {FuelPressure, kInf, 10.0},
    {FuelPressure, kNaN, 0.0},
};

TEST(OilCallbacks, DivideClampAndLeaveTheVariableAsRead) {
  LoadedGauge gauge("Quon.Oil.gau");
  ASSERT_TRUE(gauge.loaded()) << gauge.error();
  for (uint16_t word : kControlWords)
    for (const OilCase& c : kOilCases) {
      SCOPED_TRACE(testing::Message() << "control word 0x" << std::hex << word << std::dec
                                      << ", needle " << c.needle << ", raw " << c.raw);
      gauge::NeedleElement& n = needle(gauge.module(), c.needle);
      n.variable.currentValue = c.raw;
      const raw::WritableSnapshot before(gauge.module().base());
      const double result = callNeedle(gauge.host(), n, c.raw, word);
      EXPECT_EQ(bits(result), bits(c.expected)) << result;
      EXPECT_EQ(bits(n.variable.currentValue), bits(c.raw));  // the reading, untouched
      EXPECT_TRUE(before.changedBytes(raw::WritableSnapshot(gauge.module().base())).empty())
          << "the callback wrote into the module";
    }
  EXPECT_EQ(gauge.host().fault(), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// RPM gauge: reading / (65536 / scale), each quotient a double, capped above at 3500 and
// written back.

struct RpmCase {
  double scale;  // RpmScaleVariable's currentValue
  double raw;  // the needle variable's currentValue, token 135
  double expected;  // returned and left in the needle variable
  // At extended precision, where it differs: a quotient that the x87 unit rounds to 64 bits
  // onto the midpoint between two doubles is rounded a second time when it is stored.
  std::optional<double> extended = std::nullopt;
};

const RpmCase kRpmCases[] = {
    {65536.0, 2400.0, 2400.0},  // the reading unchanged
    {32768.0, 5000.0, 2500.0},  // halved
    {131072.0, 1000.0, 2000.0},
    {65536.0, 4000.0, 3500.0},  // capped
    {65536.0, 3500.0, 3500.0},  // exactly the cap passes
    {65536.0, 0x1.b580000000001p+11, 3500.0},  // the next double above 3500 is capped
    {65536.0, -100.0, -100.0},  // no lower limit
    {-65536.0, 1000.0, -1000.0},
    {65536.0, kInf, 3500.0},
    {65536.0, -kInf, -kInf},
    {0.0, 2400.0, 0.0},  // infinite divisor
    {0.0, 0.0, 0.0},
    {0.0, kInf, kNaN},  // inf / inf
    {65536.0, kNaN, kNaN},  // not capped
    {kNaN, 1000.0, kNaN},
    // Two divisions, each rounded: not the same as 1000 * 12345 / 65536 (0x1.78bd5p+7).
    {12345.0, 1000.0, 0x1.78bd4ffffffffp+7},
    // 65536 / 1e-310 overflows a double: the stored divisor is infinite, so the reading gives 0.
    {1e-310, 1e300, 0.0},
    // Rounded twice at extended precision: the reading's quotient...
    {0x1.ee7f0204ea5f3p+14, 0x1.dbb4caf6bcfacp+11, 0x1.cb71710cae807p+10, 0x1.cb71710cae806p+10},
    // ...and the divisor (0x1.12c5b297a5af3p+1, at extended precision ...af2p+1).
    {0x1.dd053fb3291f4p+14, 0x1.f525e05c2ab0cp+10, 0x1.d2e8ecbe14c57p+9, 0x1.d2e8ecbe14c59p+9},
};

/// The gauge after Initialize, with the address of RpmScaleVariable from InitializeVariable.
gauge::ModuleVariable* scaleVariable(host::GaugeRun& host) {
  host.clearCalls();
  test_modules::callRoutine(host, host::Routine::Initialize);
  const std::vector<host::HostCall>& calls = host.calls();
  if (calls.size() != 2 || calls[1].slot != static_cast<uint32_t>(gauge::ServiceSlot::InitializeVariable)) {
    ADD_FAILURE() << "Initialize did not end with InitializeVariable";
    return nullptr;
  }
  return reinterpret_cast<gauge::ModuleVariable*>(calls[1].args[0]);
}

TEST(RpmCallback, ScalesCapsAndWritesBack) {
  LoadedGauge gauge("VELK_TORVANE_RPM.gau");
  ASSERT_TRUE(gauge.loaded()) << gauge.error();
  gauge::ModuleVariable* scale = scaleVariable(gauge.host());
  ASSERT_NE(scale, nullptr);
  gauge::NeedleElement& n = needle(gauge.module(), 0);
  for (uint16_t word : kControlWords)
    for (const RpmCase& c : kRpmCases) {
      SCOPED_TRACE(testing::Message() << "control word 0x" << std::hex << word << std::dec
                                      << ", scale " << c.scale << ", raw " << c.raw);
      scale->currentValue = c.scale;
      const double result = callNeedle(gauge.host(), n, c.raw, word);
      const double expected = word == kExtendedPrecision && c.extended ? *c.extended : c.expected;
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(result)) << result;
      } else {
        EXPECT_EQ(bits(result), bits(expected)) << result;
      }
      EXPECT_EQ(bits(n.variable.currentValue), bits(result));  // written back
      EXPECT_EQ(bits(scale->currentValue), bits(c.scale));     // the scale is the host's
    }
  EXPECT_EQ(gauge.host().fault(), std::nullopt);
}

// RpmValue writes exactly two doubles: rpmDivisor and the needle's currentValue.
TEST(RpmCallback, StoresTheDivisorAndNothingElse) {
  for (uint16_t word : kControlWords) {
    SCOPED_TRACE(testing::Message() << "control word 0x" << std::hex << word);
    LoadedGauge gauge("VELK_TORVANE_RPM.gau");
    ASSERT_TRUE(gauge.loaded()) << gauge.error();
    gauge::ModuleVariable* scale = scaleVariable(gauge.host());
    ASSERT_NE(scale, nullptr);
    gauge::NeedleElement& n = needle(gauge.module(), 0);
    const auto needleValue = reinterpret_cast<uintptr_t>(&n.variable.currentValue);

    scale->currentValue = 3.0;
    callNeedle(gauge.host(), n, 1000.0, word);
    const raw::WritableSnapshot withScale3(gauge.module().base());
    scale->currentValue = 0.0;
    EXPECT_EQ(bits(callNeedle(gauge.host(), n, 2400.0, word)), bits(0.0));
    const raw::WritableSnapshot withScale0(gauge.module().base());

    // Scale 0.0 as the host writes it, the reading, and the two results: every other changed
    // byte is the divisor, 65536 / 3 before and +infinity now (all eight bytes differ).
    std::vector<uintptr_t> divisorBytes;
    for (uintptr_t address : withScale3.changedBytes(withScale0)) {
      const auto scaleValue = reinterpret_cast<uintptr_t>(&scale->currentValue);
      if (address - needleValue < 8 || address - scaleValue < 8) continue;
      divisorBytes.push_back(address);
    }
    ASSERT_EQ(divisorBytes.size(), 8u);
    const uintptr_t divisor = divisorBytes.front();
    EXPECT_EQ(divisorBytes.back(), divisor + 7);
    const std::vector<uint8_t> before = withScale3.bytesAt(divisor, 8);
    ASSERT_EQ(before.size(), 8u);
    EXPECT_EQ(raw::f64(reinterpret_cast<uintptr_t>(before.data()), 0), bits(65536.0 / 3.0));
    EXPECT_EQ(raw::f64(divisor, 0), bits(kInf));
    EXPECT_EQ(gauge.host().fault(), std::nullopt);
  }
}

// The needle is scaled by the token-154 value fetched one Update earlier: ReadVariable comes
// after UpdateElements, and Initialize's InitializeVariable after InitializeElements.
TEST(RpmCallback, UsesTheScaleOfThePreviousUpdate) {
  for (uint16_t word : kControlWords) {
    SCOPED_TRACE(testing::Message() << "control word 0x" << std::hex << word);
    LoadedGauge gauge("VELK_TORVANE_RPM.gau");
    ASSERT_TRUE(gauge.loaded()) << gauge.error();
    host::GaugeRun& host = gauge.host();
    host.setModuleControlWord(word);
    constexpr double s0 = 65536.0, s1 = 32768.0, s2 = 16384.0;

    host.simulation().setVariable(135, 2000.0);
    host.simulation().setVariable(154, s0);
    test_modules::callRoutine(host, host::Routine::Initialize);
    // Inside InitializeElements the scale is still the built-in 0.0: an infinite divisor.
    ASSERT_EQ(host.shownValues().size(), 1u);
    EXPECT_EQ(bits(host.shownValues()[0].value), bits(0.0));

    host.simulation().setVariable(154, s1);
    test_modules::callRoutine(host, host::Routine::Update);
    ASSERT_EQ(host.shownValues().size(), 1u);
    EXPECT_EQ(bits(host.shownValues()[0].value), bits(2000.0));  // s0

    host.simulation().setVariable(154, s2);
    test_modules::callRoutine(host, host::Routine::Update);
    ASSERT_EQ(host.shownValues().size(), 1u);
    EXPECT_EQ(bits(host.shownValues()[0].value), bits(1000.0));  // s1

    test_modules::callRoutine(host, host::Routine::Update);
    ASSERT_EQ(host.shownValues().size(), 1u);
    EXPECT_EQ(bits(host.shownValues()[0].value), bits(500.0));  // s2
    EXPECT_EQ(host.fault(), std::nullopt);
  }
}

}  // namespace
}  // namespace gauges_test
