// What a panel builder hands the bench: simulation settings (TOKEN=VALUE) and mouse clicks on
// a gauge, dispatched to its mouse areas the way the host does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gauge_host.h"

namespace host::render {

struct TokenSetting {
  uint32_t token;
  double value;
};

/// "135=2400", "0x87=1e3": a token (decimal, or hex with 0x) and a number; nullopt otherwise.
std::optional<TokenSetting> parseTokenSetting(const std::string& text);
/// "30,15": two whole numbers, x then y; nullopt otherwise.
std::optional<gauge::PixelPoint> parsePoint(const std::string& text);

/// A click's outcome: which child area took it and what its function was handed.
struct Click {
  gauge::PixelPoint point;  // on the background
  int area = -1;  // index of the child in the mouse-area list; -1: outside every child
  gauge::PixelBox box{};  // the child's box
  gauge::PixelPoint relative{};  // the point from the top-left corner of the child's box
  uint32_t flags = 0;  // the child's mouseFlags, handed on as the event's flag word
  int32_t result = 0;  // what the mouse function returned
  /// "click (30,15): MouseArea[1] box (0,15,59,90) at (30,0), flags 0x00800000, returned 0" or
  /// "click (70,5): outside every mouse area, nothing called".
  std::string text() const;
};

/// Dispatches a click at `point` (pixels of the background) to the first Child of the gauge's
/// installed mouse-area list whose box (x, y, width, height; half-open) contains it, with the
/// point made relative to the box's top-left corner and the child's mouseFlags as the flag word,
/// through the host's guarded mouse call. A point outside every child calls nothing; so does
/// any point when the gauge handed over no list.
Click click(Host& host, gauge::PixelPoint point);

}  // namespace host::render
