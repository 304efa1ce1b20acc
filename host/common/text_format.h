// How the host writes numbers, addresses and calls in errors, traces and dumps.
#pragma once

#include <cstdint>
#include <string>

namespace host {

/// The name of a service slot for calls and faults: the service's name, or "slot N".
std::string slotName(uint32_t slot);

/// A double written so that it reads back bit for bit ("0", "3500", "0.1", "inf", "nan").
std::string formatDouble(double value);

/// A 32-bit word in hex: "0x1F" as errors write a field's value, or with `digits` digits at
/// least ("0x00800000" for digits 8), as dumps and traces write flag words and arguments.
std::string formatHex(uint32_t value, int digits = 0);

/// Address as the dumps write it: "0x10002040", or "NULL".
std::string formatAddress(uintptr_t address);

}  // namespace host
