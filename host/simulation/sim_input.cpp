// Parsing settings and points.
#include "simulation/sim_input.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace host::render {

std::optional<TokenSetting> parseTokenSetting(const std::string& text) {
  const size_t eq = text.find('=');
  if (eq == 0 || eq == std::string::npos || text[0] == '-' || text[0] == '+' || text[0] == ' ')
    return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long long token = std::strtoull(text.c_str(), &end, 0);
  if (end != text.c_str() + eq || errno != 0 || token > 0xFFFFFFFFull) return std::nullopt;
  const char* number = text.c_str() + eq + 1;
  if (*number == 0 || *number == ' ') return std::nullopt;
  const double value = std::strtod(number, &end);
  if (*end != 0) return std::nullopt;
  return TokenSetting{static_cast<uint32_t>(token), value};
}

std::optional<gauge::PixelPoint> parsePoint(const std::string& text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  auto whole = [](const std::string& part) -> std::optional<int32_t> {
    if (part.empty() || part[0] == ' ' || part[0] == '+') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(part.c_str(), &end, 10);
    if (*end != 0 || errno != 0 || value < -1000000 || value > 1000000) return std::nullopt;
    return static_cast<int32_t>(value);
  };
  const auto x = whole(text.substr(0, comma));
  const auto y = whole(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return gauge::PixelPoint{*x, *y};
}

}  // namespace host::render
