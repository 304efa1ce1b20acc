// A gauge's mouse areas as the host hands them the mouse: the one hit-test behind a click, a
// live panel's press and its pointer, and what a call of an area's mouse function did.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "gauge_abi.h"

namespace host {

/// Whether a mouse area's box (x, y, width, height; half-open) holds `point`. The sums are
/// 64-bit: a box may reach to the end of the 32-bit range.
bool boxHolds(const gauge::PixelBox& box, gauge::PixelPoint point);

/// The first Child area of `areas` that has a mouse function and whose box holds `point`: the
/// area a press there goes to. -1 when there is none.
int childAreaAt(std::span<const gauge::MouseArea> areas, gauge::PixelPoint point);

/// A call of a child area's mouse function: which area, and what its function was handed.
struct Click {
  gauge::PixelPoint point;  // on the background
  int area = -1;  // index of the child in the mouse-area list; -1: outside every child
  gauge::PixelBox box{};  // the child's box
  gauge::PixelPoint relative{};  // the point from the top-left corner of the child's box
  uint32_t flags = 0;  // the child's mouseFlags, handed on as the event's flag word
  /// What the mouse function returned; none when nothing was called or the function faulted
  /// (the run's fault says how).
  std::optional<int32_t> result = std::nullopt;
  /// "click (30,15): MouseArea[1] box (0,15,59,90) at (30,0), flags 0x00800000, returned 0",
  /// "click (30,15): MouseArea[1] box (0,15,59,90) at (30,0), flags 0x00800000, faulted" or
  /// "click (70,5): outside every mouse area, nothing called".
  std::string text() const;
};

}  // namespace host
