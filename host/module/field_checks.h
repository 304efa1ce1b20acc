// Inside the host core: the checks of single fields that both the records and the mouse-area
// lists use, each failing with "field: value, what was expected".
#pragma once

#include <cstdint>
#include <string>

#include "common/result.h"
#include "gauge_abi.h"

namespace host {

// Bounds on what the host draws with, so that no record can overflow the drawing arithmetic
// or place anything outside every possible picture: a coordinate lies within the largest
// bitmap side the host draws either way from the background's corner, and a slider moves at
// most that many pixels per unit. Real gauges use a few hundred pixels and scales below 0.01.
constexpr int32_t kMaxCoordinate = 16384;
constexpr double kMaxSliderScale = 16384.0;

/// "field: found, expected want"
std::string expected(const std::string& field, const std::string& found, const std::string& want);

/// A coordinate within -kMaxCoordinate..kMaxCoordinate.
Result<void> coordinate(int32_t value, const std::string& field);
/// Both coordinates of a point: "field.x", "field.y".
Result<void> point(const gauge::PixelPoint& p, const std::string& field);
/// A finite number from -limit to limit.
Result<void> finite(double value, double limit, const std::string& field);

/// A pointer of a record as the address the checks take.
template <typename Pointer>
uintptr_t address(Pointer pointer) {
  return reinterpret_cast<uintptr_t>(pointer);
}

}  // namespace host
