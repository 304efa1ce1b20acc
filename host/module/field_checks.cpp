// The single-field checks.
#include "module/field_checks.h"

#include "common/text_format.h"

namespace host {

// Checks of single fields and the wording of their failure lines. A check that passes returns
// plain success. point() builds on coordinate() and stops at the first bad axis, so a bad x hides
// a bad y.
std::string expected(const std::string& field, const std::string& found, const std::string& want) {
  return field + ": " + found + ", expected " + want;
}

Result<void> coordinate(int32_t value, const std::string& field) {
  if (value < -kMaxCoordinate || value > kMaxCoordinate)
    return fail(field + ": " + std::to_string(value) + ", outside -" + std::to_string(kMaxCoordinate) +
                ".." + std::to_string(kMaxCoordinate));
  return success();
}

Result<void> point(const gauge::PixelPoint& p, const std::string& field) {
  if (auto r = coordinate(p.x, field + ".x"); !r) return r;
  return coordinate(p.y, field + ".y");
}

Result<void> finite(double value, double limit, const std::string& field) {
  // The range test is negated because comparisons with NaN are false, so NaN fails here too.
  if (!(value >= -limit && value <= limit))
    return fail(field + ": " + formatDouble(value) + ", expected a finite number from " +
                formatDouble(-limit) + " to " + formatDouble(limit));
  return success();
}

}  // namespace host
