// The names of Windows exception codes as the host writes them in faults and crash reports.
#pragma once

#include <cstdint>

namespace host {

/// "access violation", "single step", ...; nullptr for a code without a name here.
inline const char* exceptionName(uint32_t code) {
  switch (code) {
    case 0xC0000005: return "access violation";
    case 0xC0000006: return "in-page error";
    case 0xC000001D: return "illegal instruction";
    case 0xC0000096: return "privileged instruction";
    case 0xC0000094: return "integer division by zero";
    case 0xC0000095: return "integer overflow";
    case 0xC000008C: return "array bounds exceeded";
    case 0x80000002: return "misaligned data";
    case 0x80000003: return "breakpoint";
    case 0x80000004: return "single step";
    case 0xC00000FD: return "stack overflow";
    case 0xC0000026: return "invalid disposition";
    case 0xC0000025: return "noncontinuable exception";
    case 0xC000008D:
    case 0xC000008E:
    case 0xC000008F:
    case 0xC0000090:
    case 0xC0000091:
    case 0xC0000092:
    case 0xC0000093: return "floating-point exception";
    default: return nullptr;
  }
}

/// Notifications that are not failures: debug output and thread names, which the system's own
/// code raises and handles, and Ctrl+C and Ctrl+Break, which it raises on a thread of its own
/// before it calls the console's handlers (a stop request, stop_request.h), whatever module code
/// runs meanwhile. Every other exception raised in module code is a failure.
inline bool isNotification(uint32_t code) {
  return code == 0x40010005 || code == 0x40010006 || code == 0x40010008 || code == 0x4001000A ||
         code == 0x406D1388;
}

}  // namespace host
