// What a panel builder hands the bench: simulation settings (TOKEN=VALUE) and points of mouse
// clicks on a gauge (which the gauge run dispatches to its mouse areas).
#pragma once

#include <cstdint>
#include <string>

#include "common/result.h"
#include "gauge_abi.h"

namespace host {

struct TokenSetting {
  uint32_t token;
  double value;
};

/// "135=2400", "0x87=1e3": a token (decimal, or hex with 0x) and a number. Anything else fails
/// with "expected TOKEN=VALUE"; each caller says so in its own words.
Result<TokenSetting> parseTokenSetting(const std::string& text);
/// "30,15": two whole numbers, x then y. Anything else fails with "expected X,Y".
Result<gauge::PixelPoint> parsePoint(const std::string& text);

}  // namespace host
