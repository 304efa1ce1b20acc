// Parsing settings and points; dispatching clicks to mouse areas.
#include "sim_input.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace host::render {

// Turns typed text into settings and points, and hands a click to a gauge's mouse function. Both
// parsers return nullopt unless the number conversions use up their whole part of the text, so
// trailing characters are refused. click walks the mouse-area list in order and records what it
// called in a Click, whose text then reports it; an area of -1 means that nothing was called.
std::optional<TokenSetting> parseTokenSetting(const std::string& text) {
  const size_t eq = text.find('=');
  // strtoull would itself accept a sign or a leading space, and would wrap a negative number
  // round.
  if (eq == 0 || eq == std::string::npos || text[0] == '-' || text[0] == '+' || text[0] == ' ')
    return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long long token = std::strtoull(text.c_str(), &end, 0);
  // The number must stop exactly at the "=", so "12x=3" fails. errno catches overflow of 64 bits,
  // the last test anything above 32.
  if (end != text.c_str() + eq || errno != 0 || token > 0xFFFFFFFFull) return std::nullopt;
  const char* number = text.c_str() + eq + 1;
  // Without this test "135=" would read as 0, since strtod would stop at once on the terminator.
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
    // A second comma fails here: "1,2,3" leaves "2,3" for y, and strtol stops at the comma.
    if (*end != 0 || errno != 0 || value < -1000000 || value > 1000000) return std::nullopt;
    return static_cast<int32_t>(value);
  };
  const auto x = whole(text.substr(0, comma));
  const auto y = whole(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return gauge::PixelPoint{*x, *y};
}

std::string Click::text() const {
  char line[200];
  if (area < 0) {
    std::snprintf(line, sizeof line, "click (%d,%d): outside every mouse area, nothing called",
                  static_cast<int>(point.x), static_cast<int>(point.y));
    return line;
  }
  std::snprintf(line, sizeof line,
                "click (%d,%d): MouseArea[%d] box (%d,%d,%d,%d) at (%d,%d), flags 0x%08X, returned %d",
                static_cast<int>(point.x), static_cast<int>(point.y), area, static_cast<int>(box.x),
                static_cast<int>(box.y), static_cast<int>(box.width), static_cast<int>(box.height),
                static_cast<int>(relative.x), static_cast<int>(relative.y),
                static_cast<unsigned>(flags), static_cast<int>(result));
  return line;
}

Click click(Host& host, gauge::PixelPoint point) {
  Click out{.point = point};
  const gauge::MouseArea* list = host.module().mouseAreas();
  for (size_t i = 0; list && i < host.module().mouseAreaCount(); ++i) {
    const gauge::MouseArea& area = list[i];
    // A child without a function is passed over, so a later one under the same point can still
    // take the click.
    if (area.kind != gauge::MouseAreaKind::Child || !area.function) continue;
    const gauge::PixelBox& box = area.box;
    // 64-bit sums: a box may reach to the end of the 32-bit range.
    if (point.x < box.x || point.y < box.y || int64_t{point.x} >= int64_t{box.x} + box.width ||
        int64_t{point.y} >= int64_t{box.y} + box.height)
      continue;
    // The index counts all entries of the list, including those skipped above.
    out.area = static_cast<int>(i);
    out.box = box;
    out.relative = {point.x - box.x, point.y - box.y};
    out.flags = area.mouseFlags;
    out.result = host.callMouse(area.function, out.relative, area.mouseFlags);
    // The first match ends the search, so where boxes overlap the earlier entry wins.
    return out;
  }
  return out;
}

}  // namespace host::render
