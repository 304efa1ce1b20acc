// Calls a module function with 32-bit arguments the way the host does and measures what the
// callee did to the stack: an independent check of the stdcall discipline, outside the host.
#pragma once

#include <cstdint>
#include <initializer_list>

extern "C" uint32_t probeStdcall(const void* function, const uint32_t* args, uint32_t count,
                                 int32_t* stackLeft);

struct ProbeResult {
  uint32_t eax;
  int32_t stackLeft;  // bytes of arguments the callee left on the stack; 0 is stdcall
};

/// Pushes `args` right to left, calls, and reports EAX and the bytes the callee did not remove.
inline ProbeResult probeCall(const void* function, std::initializer_list<uint32_t> args) {
  ProbeResult result{};
  result.eax = probeStdcall(function, args.begin(), static_cast<uint32_t>(args.size()),
                            &result.stackLeft);
  return result;
}
