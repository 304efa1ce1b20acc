// How the host writes numbers, addresses and calls in errors, traces and dumps.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/text_format.h"

#include "gauge_abi.h"

namespace host {

std::string formatDouble(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char text[64];
  // The shortest text that reads back as the same double.
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string formatHex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string formatAddress(uintptr_t address) {
  if (address == 0) return "NULL";
  return formatHex(static_cast<uint32_t>(address), 8);
}

std::string slotName(uint32_t slot) {
  if (const char* name = gauge::serviceName(slot)) return name;
  return "slot " + std::to_string(slot);
}

}  // namespace host
