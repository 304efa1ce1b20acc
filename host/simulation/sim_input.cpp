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
  if (part.empty() || part[0] == ' ' || part[0] == '+') return bad();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(part.c_str(), &end, 10);
  if (*end != 0 || errno != 0 || value < -1000000 || value > 1000000) return bad();
  return static_cast<int32_t>(value);
}

}  // namespace

Result<TokenSetting> parseTokenSetting(const std::string& text) {
  const auto bad = [] { return fail("expected TOKEN=VALUE"); };
  const size_t eq = text.find('=');
  if (eq == 0 || eq == std::string::npos || text[0] == '-' || text[0] == '+' || text[0] == ' ')
    return bad();
  char* end = nullptr;
  errno = 0;
  const unsigned long long token = std::strtoull(text.c_str(), &end, 0);
  if (end != text.c_str() + eq || errno != 0 || token > 0xFFFFFFFFull) return bad();
  const char* number = text.c_str() + eq + 1;
  if (*number == 0 || *number == ' ') return bad();
  const double value = std::strtod(number, &end);
  if (*end != 0) return bad();
  return TokenSetting{static_cast<uint32_t>(token), value};
}

Result<gauge::PixelPoint> parsePoint(const std::string& text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return fail("expected X,Y");
  const Result<int32_t> x = coordinate(text.substr(0, comma));
  if (!x) return x.failure();
  const Result<int32_t> y = coordinate(text.substr(comma + 1));
  if (!y) return y.failure();
  return gauge::PixelPoint{*x, *y};
}

}  // namespace host
