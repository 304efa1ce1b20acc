// How the host writes numbers, addresses and calls in errors, traces and dumps.
#pragma once

#include <cstdint>
#include <string>

namespace host {

/// The name of a service slot for calls and faults: the service's name, or "slot N".
std::string slotName(uint32_t slot);

/// A double written so that it reads back bit for bit ("0", "3500", "0.1", "inf", "nan").
std::string formatDouble(double value);

/// Address as the dumps write it: "0x10002040", or "NULL".
std::string formatAddress(uintptr_t address);

}  // namespace host
