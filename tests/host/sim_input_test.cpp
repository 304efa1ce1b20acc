// What a panel builder hands the bench on the command line: simulation settings TOKEN=VALUE
// (--set) and points X,Y (--click). Each form the parsers accept, with the exact values it
// gives, and the refused forms, each the good text with one defect.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "simulation/sim_input.h"

namespace {

using host::parsePoint;
using host::parseTokenSetting;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

uint64_t bits(double value) { return std::bit_cast<uint64_t>(value); }

template <typename Parser, size_t count>
void expectRefused(Parser parse, const char* const (&texts)[count]) {
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto r = parse(text);
    EXPECT_FALSE(static_cast<bool>(r));
  }
}

struct SettingCase {
  const char* text;
  uint32_t token;
  double value;
};

const SettingCase kAcceptedSettings[] = {
    {"135=2400", 135, 2400.0},
    {"0x87=1e3", 0x87, 1000.0},
    {"0X87=1", 0x87, 1.0},                 // upper-case X
    {"0xffffffff=0", 0xFFFFFFFF, 0.0},     // lower-case digits, the largest token
    {"4294967295=0", 0xFFFFFFFF, 0.0},     // the largest token in decimal
    {"0=0", 0, 0.0},
    {"010=1", 8, 1.0},                     // a leading 0 reads the token as octal
    {"135=0.1", 135, 0.1},                 // the nearest double
    {"135=-5", 135, -5.0},                 // the value may carry a sign
    {"135=+5", 135, 5.0},
    {"135=-0", 135, -0.0},
    {"135=.5", 135, 0.5},
    {"135=5.", 135, 5.0},
    {"135=1E-3", 135, 0.001},
    {"135=0x1p-2", 135, 0.25},             // a hex float
    {"135=4.9e-324", 135, 0x1p-1074},      // the smallest denormal
    {"135=1e400", 135, kInf},              // too large for a double: infinite
    {"135=inf", 135, kInf},
    {"135=-infinity", 135, -kInf},
    {"135=nan", 135, kNaN},                // any NaN
};

TEST(ParseTokenSetting, ReadsTheTokenAndTheValueExactly) {
  for (const SettingCase& c : kAcceptedSettings) {
    SCOPED_TRACE(c.text);
    const auto r = parseTokenSetting(c.text);
    ASSERT_TRUE(static_cast<bool>(r));
    EXPECT_EQ(r->token, c.token);
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(r->value)) << r->value;
    } else {
      EXPECT_EQ(bits(r->value), bits(c.value)) << r->value;
    }
  }
}

const char* const kRefusedSettings[] = {
    "",
    "135",                      // no '='
    "=2400",                    // no token
    "135=",                     // no value
    "-135=2400",                // a sign before the token
    "+135=2400",
    " 135=2400",                // a space before the token
    "135 =2400",                // a space after it
    "135= 2400",                // a space before the value
    "135=2400 ",                // a space after it
    "135=2400x",                // junk after the value
    "135=2400=1",               // a second '='
    "135=x",                    // a value that is no number
    "135=-",
    "135=e5",
    "x=2400",                   // a token that is no number
    "1.5=2400",                 // a token that is not whole
    "1e2=2400",
    "0x=2400",                  // "0x" without digits
    "0x8g=2400",                // a digit that is not hex
    "4294967296=2400",          // one more than the largest token
    "0x100000000=2400",
    "18446744073709551616=2400",  // more than 64 bits
};

TEST(ParseTokenSetting, RefusesEveryOtherForm) {
  expectRefused(parseTokenSetting, kRefusedSettings);
}

struct PointCase {
  const char* text;
  int32_t x;
  int32_t y;
};

const PointCase kAcceptedPoints[] = {
    {"30,15", 30, 15},
    {"0,0", 0, 0},
    {"-5,-7", -5, -7},                     // points left of and above the gauge
    {"-0,0", 0, 0},
    {"007,08", 7, 8},                      // leading zeros are decimal
    {"1000000,-1000000", 1000000, -1000000},  // the limits
};

TEST(ParsePoint, ReadsTwoWholeNumbersXThenY) {
  for (const PointCase& c : kAcceptedPoints) {
    SCOPED_TRACE(c.text);
    const auto r = parsePoint(c.text);
    ASSERT_TRUE(static_cast<bool>(r));
    EXPECT_EQ(r->x, c.x);
    EXPECT_EQ(r->y, c.y);
  }
}

const char* const kRefusedPoints[] = {
    "",
    "30",                // no comma
    ",15",               // no x
    "30,",               // no y
    ",",
    "30;15",             // another separator
    "+30,15",            // a plus sign
    "30,+15",
    "-,15",              // a sign without digits
    " 30,15",            // spaces
    "30 ,15",
    "30, 15",
    "30,15 ",
    "30,15,0",           // a third number
    "30,15x",            // junk after y
    "1.5,15",            // not whole
    "30,1e2",
    "0x1e,15",           // hex
    "1000001,15",        // past the limits
    "30,-1000001",
    "4294967296,15",     // more than 32 bits
};

TEST(ParsePoint, RefusesEveryOtherForm) {
  expectRefused(parsePoint, kRefusedPoints);
}

}  // namespace
