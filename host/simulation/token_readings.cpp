// Variables written as a pilot reads them (token_readings.h).
#include "simulation/token_readings.h"

#include <cstdio>

#include "simulation/simulation.h"

namespace host {
namespace {

/// `value` with `decimals` decimals, never "-0" (a value that rounds to zero is "0").
std::string rounded(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string shown = text;
  if (shown.front() == '-' && shown.find_first_not_of("-0.") == std::string::npos) shown.erase(0, 1);
  return shown;
}

/// " → 40 °C", " → oil 60 psi, fuel 5.0 psi", or " RPM" for a reading in the raw unit.
std::string readings(uint32_t token, double value) {
  std::string text;
  for (const TokenReading& reading : kTokenReadings) {
    if (reading.token != token) continue;
    if (reading.rawPerUnit == 1 && !*reading.label) return std::string(" ") + reading.unit;
    text += text.empty() ? " → " : ", ";
    text += std::string(reading.label) + rounded(value / reading.rawPerUnit, reading.decimals) + " " + reading.unit;
  }
  return text;
}

}  // namespace

std::string variableText(uint32_t token, double value) {
  const GaugeVariable* known = gaugeVariable(token);
  if (!known) {
    std::string shown = rounded(value, 1);
    if (shown.size() > 2 && shown.compare(shown.size() - 2, 2, ".0") == 0) shown.resize(shown.size() - 2);
    return "token " + std::to_string(token) + " = " + shown;
  }
  return std::string(known->name) + " (" + std::to_string(token) + ") = " + rounded(value, 0) + readings(token, value);
}

}  // namespace host
