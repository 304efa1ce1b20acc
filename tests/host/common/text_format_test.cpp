// How the host writes a double in traces and dumps: text that reads back as the same double, bit
// for bit, and the exact text of the values a reader meets most.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "common/text_format.h"

namespace {

uint64_t bits(double value) { return std::bit_cast<uint64_t>(value); }

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct DoubleCase {
  double value;
  const char* text;  // the exact text, nullptr where only reading it back is checked
};

const DoubleCase kDoubles[] = {
    {0.0, "0"},
    {-0.0, "-0"},
    {1.0, "1"},
    {0.1, "0.1"},
    {-1.5, "-1.5"},
    {3500.0, "3500"},
    {1.0 / 3.0, "0.3333333333333333"},
    {0.1 + 0.2, "0.30000000000000004"},  // the shortest form is long
    {std::nextafter(1.0, 2.0), "1.0000000000000002"},
    {std::nextafter(1.0, 0.0), "0.9999999999999999"},
    {0x1p53, "9007199254740992"},
    {0x1p53 - 1, nullptr},
    {0x1p53 + 2, nullptr},
    {0x1p63, nullptr},
    {1e23, "1e+23"},
    {123456.789e-300, nullptr},
    {0x1p-1074, "5e-324"},       // the smallest denormal
    {0x0.fffffffffffffp-1022, nullptr},  // the largest denormal
    {DBL_MIN, nullptr},
    {-DBL_MIN, nullptr},
    {DBL_MAX, "1.7976931348623157e+308"},
    {-DBL_MAX, nullptr},
    {kInf, "inf"},
    {-kInf, "-inf"},
};

TEST(FormatDouble, ReadsBackBitForBit) {
  for (const DoubleCase& c : kDoubles) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << c.value);
    const std::string text = host::formatDouble(c.value);
    if (c.text) EXPECT_EQ(text, c.text);
    double back = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(error, std::errc{}) << text;
    EXPECT_EQ(end, text.data() + text.size()) << text;
    EXPECT_EQ(bits(back), bits(c.value)) << text;
  }
}

TEST(FormatDouble, WritesNanWithItsSign) {
  EXPECT_EQ(host::formatDouble(kNaN), "nan");
  EXPECT_EQ(host::formatDouble(std::copysign(kNaN, -1.0)), "-nan");
  EXPECT_EQ(host::formatDouble(std::numeric_limits<double>::signaling_NaN()), "nan");
  EXPECT_EQ(host::formatDouble(std::bit_cast<double>(uint64_t{0xFFF0000000000001})), "-nan");
}

}  // namespace
