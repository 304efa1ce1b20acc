// Parsing settings and points.
#include "simulation/sim_input.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

/// A whole number from -1000000 to 1000000, written without a sign of +.
Result<int32_t> coordinate(const std::string& part) {
  const auto bad = [] { return fail("expected X,Y"); };
  // On an empty part strtol would return 0 with end already at the terminator, so "" would pass
  // for zero; it would also skip a leading space and accept a +.
  if (part.empty() || part[0] == ' ' || part[0] == '+') return bad();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(part.c_str(), &end, 10);
  // A part with no digits, such as "-", leaves end at its start, so this test also catches that.
  // The range is checked before the cast to int32_t.
  if (*end != 0 || errno != 0 || value < -1000000 || value > 1000000) return bad();
  return static_cast<int32_t>(value);
}

/// A token: decimal digits (a leading 0 is still decimal: "010" is ten) or hex digits after
/// "0x", from 0 to 0xFFFFFFFF.
Result<uint32_t> tokenNumber(const std::string& text) {
  // A bare "0x" is too short to count as hex, so it is read as decimal and fails on the x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  // strtoull would skip spaces, wrap "-1" round to a huge value and stop quietly at the first
  // stray character. With only digits let through, the call below needs no end pointer.
  if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos)
    return fail("the token \"" + text + "\" is not a whole number (decimal, or hex after 0x)");
  errno = 0;
  const unsigned long long token = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  // errno catches what overflows 64 bits, the comparison what fits there but not in 32: 4294967296
  // is the first value refused.
  if (errno != 0 || token > 0xFFFFFFFFull)
    return fail("the token " + text + " is too large (the largest is 4294967295, 0xFFFFFFFF)");
  return static_cast<uint32_t>(token);
}

}  // namespace

Result<TokenSetting> parseTokenSetting(const std::string& text) {
  // The first '=' splits the text, so in "135=1=2" the value is "1=2", which fails below as
  // stopping at "=2".
  const size_t eq = text.find('=');
  if (eq == 0 || eq == std::string::npos) return fail(kTokenSettingForm);
  const std::string tokenText = text.substr(0, eq), valueText = text.substr(eq + 1);
  const Result<uint32_t> token = tokenNumber(tokenText);
  if (!token) return token.failure();
  const std::string ofToken = " of token " + std::to_string(*token);
  if (valueText.empty()) return fail("token " + std::to_string(*token) + " has no value after \"=\"");
  const char* number = valueText.c_str();
  char* end = nullptr;
  // strtod would skip a leading space, so such a value is never handed to it; end then stays null
  // and the next line refuses the text by its first character.
  const double value = *number == ' ' ? 0.0 : std::strtod(number, &end);
  if (end == number || *number == ' ') return fail("the value \"" + valueText + "\"" + ofToken + " is not a number");
  if (*end != 0)
    return fail("the value \"" + valueText + "\"" + ofToken + " is not a number (it stops being one at \"" +
                std::string(end) + "\")");
  return TokenSetting{*token, value};
}

Result<gauge::PixelPoint> parsePoint(const std::string& text) {
  // Only the first comma splits: "30,15,2" leaves "15,2" for y, which coordinate refuses at the
  // second comma.
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return fail("expected X,Y");
  const Result<int32_t> x = coordinate(text.substr(0, comma));
  if (!x) return x.failure();
  const Result<int32_t> y = coordinate(text.substr(comma + 1));
  if (!y) return y.failure();
  return gauge::PixelPoint{*x, *y};
}

}  // namespace host
