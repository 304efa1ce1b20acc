// A value to a needle direction through the needle's nonlinearity table.
#include "needle_direction.h"

#include <cmath>
#include <numbers>

namespace host::render {

double pointDirection(gauge::PixelPoint pivot, gauge::PixelPoint point) {
  return std::atan2(-static_cast<double>(point.y - pivot.y), static_cast<double>(point.x - pivot.x));
}

std::vector<double> rowDirections(const gauge::NeedleElement& needle) {
  constexpr double kTurn = 2 * std::numbers::pi;
  std::vector<double> directions;
  directions.reserve(needle.rowCount);
  for (uint32_t i = 0; i < needle.rowCount; ++i) {
    const double raw = pointDirection(needle.header.position, needle.nonlinearityTable[i].point);
    if (directions.empty()) {
      directions.push_back(raw);
      continue;
    }
    const double previous = directions.back();
    double clockwise = std::fmod(previous - raw, kTurn);  // the turn from the previous row
    if (clockwise < 0) clockwise += kTurn;
    directions.push_back(previous - clockwise);
  }
  return directions;
}

double needleDirection(const gauge::NeedleElement& needle, double value) {
  const std::vector<double> directions = rowDirections(needle);
  const gauge::NonlinearityRow* rows = needle.nonlinearityTable;
  const size_t last = directions.size() - 1;
  if (std::isnan(value) || last == 0) return directions.front();
  // The first segment, in stored order, whose two values enclose the value.
  for (size_t i = 0; i < last; ++i) {
    const double a = rows[i].value, b = rows[i + 1].value;
    if (!((a <= value && value <= b) || (b <= value && value <= a))) continue;
    const double t = a == b ? 0.0 : (value - a) / (b - a);
    return directions[i] + t * (directions[i + 1] - directions[i]);
  }
  // No segment encloses it, so it lies beyond both end values (the values run continuously from
  // the first row to the last): it rests on the end row on its side.
  const double first = rows[0].value, end = rows[last].value;
  const bool beforeFirst = first <= end ? value < first : value > first;
  return beforeFirst ? directions.front() : directions[last];
}

}  // namespace host::render
