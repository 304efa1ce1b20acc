// What a pilot reads off the gauges for each variable of the simulation: the unit and the
// precision that each gauge's scale shows, beside the token table (simulation.h). The window's
// title gives every token this way, after its name and raw value.
#pragma once

#include <cstdint>
#include <string>

namespace host {

/// One reading of a token on a gauge: the token's raw value divided by `rawPerUnit`, written
/// with `decimals` decimals and `unit`, after `label` when the token carries two readings. The
/// precision is what the gauge's scale can show: a mark every 100 RPM (whole RPM, as the
/// simulator gives them), every 5 °C and 5 psi of oil (whole degrees and psi), every 1 psi of
/// fuel (tenths); levers in whole per cent of their travel (pushed in: 100 %).
struct TokenReading {
  uint32_t token;
  const char* label;  // "" for a token's only reading
  double rawPerUnit;
  int decimals;
  const char* unit;  // UTF-8
};

/// In kGaugeVariables' order; a token with two readings has two rows.
constexpr TokenReading kTokenReadings[] = {
    {.token = 135, .label = "", .rawPerUnit = 1, .decimals = 0, .unit = "RPM"},
    // Per cent of token 135 that the tachometer reads (65536: all of it).
    {.token = 154, .label = "", .rawPerUnit = 655.36, .decimals = 0, .unit = "%"},
    {.token = 147, .label = "", .rawPerUnit = 117, .decimals = 0, .unit = "°C"},
    {.token = 148, .label = "oil ", .rawPerUnit = 250, .decimals = 0, .unit = "psi"},
    {.token = 148, .label = "fuel ", .rawPerUnit = 3000, .decimals = 1, .unit = "psi"},
    {.token = 128, .label = "", .rawPerUnit = 163.84, .decimals = 0, .unit = "%"},
    {.token = 130, .label = "", .rawPerUnit = 163.84, .decimals = 0, .unit = "%"},
};

/// A variable as the window's title names it (UTF-8): its name and token, its raw value to a
/// whole number, and what the gauges show of it, "oil temperature (147) = 4668 → 40 °C",
/// "oil and fuel pressure (148) = 15000 → oil 60 psi, fuel 5.0 psi"; a reading in the raw unit
/// itself stands alone, "engine RPM (135) = 2400 RPM". A token this host has no name for is
/// "token 999 = 0.5", its value to a tenth.
std::string variableText(uint32_t token, double value);

}  // namespace host
