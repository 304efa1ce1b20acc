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

/// How parseTokenSetting fails on text that is not of the form TOKEN=VALUE at all (no '=', or
/// nothing before it); each caller says so in its own words.
inline constexpr const char* kTokenSettingForm = "expected TOKEN=VALUE";

/// "135=2400", "0x87=1e3", "010=1": a token (decimal, a leading 0 too, or hex after 0x) and a
/// number. Text without the form fails with kTokenSettingForm; a token or value that is not one
/// fails with what is wrong: "the value "12OO" of token 135 is not a number (it stops being
/// one at "OO")".
Result<TokenSetting> parseTokenSetting(const std::string& text);
/// "30,15": two whole numbers, x then y. Anything else fails with "expected X,Y".
Result<gauge::PixelPoint> parsePoint(const std::string& text);

}  // namespace host
