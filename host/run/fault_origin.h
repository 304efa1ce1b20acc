// Whose code made a crash, the module's or the host's. The crash's own address usually says
// it; two kinds of wild jump by module code need more. A jump into the module's own data
// faults at an address in its image but not in its code. A call through a damaged pointer
// jumps to an address where no code lies, in no module at all: the call left its return
// address on top of the stack, and that address, in the module's code, shows that the module
// made the jump.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>

namespace host {

/// Whether the fault is an access violation that executed an address.
bool isExecuteFault(const EXCEPTION_RECORD& record);

/// For a fault that executed an address the word on top of the stack, the return address of
/// the call that led there if a call did; 0 for any other fault, or when the stack cannot be
/// read.
uint32_t wildCallReturnAddress(const EXCEPTION_RECORD& record, const CONTEXT& context);

/// Whether module code made the fault: it happened in the module's code (`inCode`), it
/// executed an address in the module's image (`inImage`), or a call in the module's code
/// jumped to where it happened. Both tests take an address. Makes no allocation: exception
/// handlers call it.
template <class InCode, class InImage>
bool madeByModule(const EXCEPTION_POINTERS& pointers, InCode inCode, InImage inImage) {
  const EXCEPTION_RECORD& record = *pointers.ExceptionRecord;
  const auto at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record.ExceptionAddress));
  if (inCode(at) || (isExecuteFault(record) && inImage(at))) return true;
  const uint32_t from = wildCallReturnAddress(record, *pointers.ContextRecord);
  return from != 0 && inCode(from);
}

}  // namespace host
