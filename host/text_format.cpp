// How the host writes numbers, addresses and calls in errors, traces and dumps.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "gauge_host.h"

namespace host {

std::string formatDouble(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char text[64];
  // The shortest text that reads back as the same double.
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string formatAddress(uintptr_t address) {
  if (address == 0) return "NULL";
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(address));
  return text;
}

std::string slotName(uint32_t slot) {
  if (const char* name = gauge::serviceName(slot)) return name;
  return "slot " + std::to_string(slot);
}

std::string HostCall::text() const {
  std::string out = slotName(slot) + "(";
  const bool numbers = slot == static_cast<uint32_t>(gauge::ServiceSlot::SendEvent);
  for (size_t i = 0; i < args.size(); ++i) {
    if (i != 0) out += ", ";
    if (numbers) {
      // Event number, then the signed lever value.
      out += i == 1 ? std::to_string(static_cast<int32_t>(args[i])) : std::to_string(args[i]);
    } else {
      char text[16];
      std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(args[i]));
      out += text;
    }
  }
  return out + ")";
}

std::string ResourceName::text() const {
  if (!name.empty()) return "\"" + name + "\"";
  return std::to_string(id);
}

}  // namespace host
