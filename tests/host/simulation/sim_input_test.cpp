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
    {"010=1", 10, 1.0},                    // a leading 0 is still decimal
    {"0089=1", 89, 1.0},                   // even with digits octal has not
    {"0x0010=1", 16, 1.0},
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

// Each refused form and what is wrong with it; the form itself is named by kTokenSettingForm.
struct RefusedSetting {
  const char* text;
  const char* error;
};

const RefusedSetting kRefusedSettings[] = {
    {"", "expected TOKEN=VALUE"},
    {"135", "expected TOKEN=VALUE"},                      // no '='
    {"=2400", "expected TOKEN=VALUE"},                    // no token
    {"135=", "token 135 has no value after \"=\""},       // no value
    {"-135=2400", "the token \"-135\" is not a whole number (decimal, or hex after 0x)"},
    {"+135=2400", "the token \"+135\" is not a whole number (decimal, or hex after 0x)"},
    {" 135=2400", "the token \" 135\" is not a whole number (decimal, or hex after 0x)"},
    {"135 =2400", "the token \"135 \" is not a whole number (decimal, or hex after 0x)"},
    {"135= 2400", "the value \" 2400\" of token 135 is not a number"},
    {"135=2400 ", "the value \"2400 \" of token 135 is not a number (it stops being one at \" \")"},
    {"135=2400x", "the value \"2400x\" of token 135 is not a number (it stops being one at \"x\")"},
    {"135=12OO", "the value \"12OO\" of token 135 is not a number (it stops being one at \"OO\")"},
    {"135=2400=1", "the value \"2400=1\" of token 135 is not a number (it stops being one at \"=1\")"},
    {"135=x", "the value \"x\" of token 135 is not a number"},
    {"135=-", "the value \"-\" of token 135 is not a number"},
    {"135=e5", "the value \"e5\" of token 135 is not a number"},
    {"x=2400", "the token \"x\" is not a whole number (decimal, or hex after 0x)"},
    {"1.5=2400", "the token \"1.5\" is not a whole number (decimal, or hex after 0x)"},
    {"1e2=2400", "the token \"1e2\" is not a whole number (decimal, or hex after 0x)"},
    {"0x=2400", "the token \"0x\" is not a whole number (decimal, or hex after 0x)"},
    {"0x8g=2400", "the token \"0x8g\" is not a whole number (decimal, or hex after 0x)"},
    {"4294967296=2400", "the token 4294967296 is too large (the largest is 4294967295, 0xFFFFFFFF)"},
    {"0x100000000=2400", "the token 0x100000000 is too large (the largest is 4294967295, 0xFFFFFFFF)"},
    {"18446744073709551616=2400",  // more than 64 bits
     "the token 18446744073709551616 is too large (the largest is 4294967295, 0xFFFFFFFF)"},
};

TEST(ParseTokenSetting, RefusesEveryOtherFormSayingWhatIsWrong) {
  for (const RefusedSetting& c : kRefusedSettings) {
    SCOPED_TRACE(c.text);
    const auto r = parseTokenSetting(c.text);
    EXPECT_FALSE(static_cast<bool>(r));
    EXPECT_EQ(r.reason(), c.error);
  }
  EXPECT_STREQ(host::kTokenSettingForm, "expected TOKEN=VALUE");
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
