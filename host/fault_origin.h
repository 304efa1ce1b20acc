// Where a crash came from, when its own address says nothing: module code that calls through a
// damaged pointer jumps to an address where no code lies, and the fault's address is that
// address, in no module. The call left its return address on top of the stack: that address,
// in the module's code, shows that the module made the jump.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>

namespace host {

/// For a fault that executed an address (an access violation of kind 8) the word on top of
/// the stack, the return address of the call that led there if a call did; 0 for any other
/// fault, or when the stack cannot be read. Makes no allocation: exception handlers call it.
uint32_t wildCallReturnAddress(const EXCEPTION_RECORD& record, const CONTEXT& context);

}  // namespace host
