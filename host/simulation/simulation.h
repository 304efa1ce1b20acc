// The simulation as far as gauges see it: the constants of this stand-in's simulation.
#pragma once

#include <cstdint>

namespace host {

/// What QueryElements answers unless a test sets another value.
constexpr uint32_t kDefaultQueryResult = 0x51A7E0F1;

/// The lever events and the tokens they move; values are clamped to kLeverMin..kLeverMax.
constexpr uint32_t kThrottleEvent = 65697;
constexpr uint32_t kThrottleToken = 128;
constexpr uint32_t kMixtureEvent = 65773;
constexpr uint32_t kMixtureToken = 130;
constexpr double kLeverMin = 0.0;
constexpr double kLeverMax = 16384.0;

}  // namespace host
