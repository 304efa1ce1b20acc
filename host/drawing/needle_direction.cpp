// A value to a needle direction through the needle's nonlinearity table.
#include "drawing/needle_direction.h"

#include <cmath>
#include <numbers>

namespace host {

double pointDirection(gauge::PixelPoint pivot, gauge::PixelPoint point) {
  return std::atan2(-static_cast<double>(point.y - pivot.y), static_cast<double>(point.x - pivot.x));
}

namespace {

constexpr double kTurn = 2 * std::numbers::pi;

/// The next row's direction after `previous`: `previous` less the clockwise turn, in [0, 2π),
/// to the row's point.
double unwrappedAfter(double previous, const gauge::NeedleElement& needle, uint32_t row) {
  const double raw = pointDirection(needle.header.position, needle.nonlinearityTable[row].point);
  double clockwise = std::fmod(previous - raw, kTurn);
  if (clockwise < 0) clockwise += kTurn;
  return previous - clockwise;
}

}  // namespace

std::vector<double> rowDirections(const gauge::NeedleElement& needle) {
  std::vector<double> directions;
  directions.reserve(needle.rowCount);
  for (uint32_t i = 0; i < needle.rowCount; ++i)
    directions.push_back(i == 0 ? pointDirection(needle.header.position, needle.nonlinearityTable[0].point)
                                : unwrappedAfter(directions.back(), needle, i));
  return directions;
}

double needleDirection(const gauge::NeedleElement& needle, double value) {
  // The rows' directions (rowDirections) are unwrapped one row at a time along the way, so
  // that pointing a needle every frame makes no list.
  const gauge::NonlinearityRow* rows = needle.nonlinearityTable;
  const uint32_t last = needle.rowCount - 1;
  const double first = pointDirection(needle.header.position, rows[0].point);
  if (std::isnan(value) || last == 0) return first;
  // The first segment, in stored order, whose two values enclose the value.
  double direction = first;
  for (uint32_t i = 0; i < last; ++i) {
    const double next = unwrappedAfter(direction, needle, i + 1);
    const double a = rows[i].value, b = rows[i + 1].value;
    if ((a <= value && value <= b) || (b <= value && value <= a)) {
      const double t = a == b ? 0.0 : (value - a) / (b - a);
      return direction + t * (next - direction);
    }
    direction = next;
  }
  // No segment encloses it, so it lies beyond both end values (the values run continuously from
  // the first row to the last): it rests on the end row on its side.
  const double firstValue = rows[0].value, end = rows[last].value;
  const bool beforeFirst = firstValue <= end ? value < firstValue : value > firstValue;
  return beforeFirst ? first : direction;
}

}  // namespace host
