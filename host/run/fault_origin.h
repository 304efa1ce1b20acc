// Whose code made a crash, the module's or the host's, and what happened. A crash is the host's
// only when the faulting instruction lies in the host's own code or in a system library. Module
// code makes the others: a fault in its code, an instruction that stored into its own read-only
// image, and, while a module call runs, every jump, call or return to where no code lies (its own
// data, address 0, memory that holds no code). A call through a damaged pointer leaves its return
// address, in the module's code, on top of the stack; a return leaves the address it went to
// just below it. An x87 exception raised in module code, or reported at an address where no
// code lies (what a damaged frstor leaves), is the module's too. What fits none of these, a fault
// in executable memory that belongs to no image the host knows, cannot be told.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace host {

/// What a crash was, from the exception and where it happened.
enum class CrashCause : uint8_t {
  ModuleCode,  // the faulting instruction lies in the module's image
  ModuleNoCode,  // raised while a module call ran, at an address where no code lies
  JumpedIntoData,  // the module's code went to its own data
  JumpedNowhere,  // the module's code jumped or called to where no code lies
  ReturnedNowhere,  // the module's code returned to where no code lies
  WroteOwnCode,  // the module's code stored into its own read-only code
  WroteOwnData,  // the module's code stored into its own read-only data
  ReachedHostCode,  // in the host's code or a system library while a module call ran and no service did
  UsedUpStack,  // a stack overflow in the host's code or a system library while a module call ran
  HostCode,  // the faulting instruction lies in the host's code or a system library
  CannotTell,
};

enum class CrashSide { Module, Host, CannotTell };

CrashSide crashSide(CrashCause cause);

/// The access an access violation made, as its exception record gives it.
enum class CrashAccess : uint8_t { None, Reading, Writing, Executing };

/// A crash as the host names it: the exception, its address, the access and its target, and
/// the cause. What the worker sends its supervisor (worker_message.h).
struct CrashFacts {
  uint32_t code = 0;
  uint32_t address = 0;
  CrashAccess access = CrashAccess::None;
  uint32_t target = 0;  // the address read, written or executed
  CrashCause cause = CrashCause::HostCode;
};

/// Whether the fault is an access violation that executed an address.
bool isExecuteFault(const EXCEPTION_RECORD& record);

/// For a fault that executed an address the word on top of the stack, the return address of
/// the call that led there if a call did; 0 for any other fault, or when the stack cannot be
/// read.
uint32_t wildCallReturnAddress(const EXCEPTION_RECORD& record, const CONTEXT& context);

/// Whether a fault that executed an address came there by a return: the word just below the
/// stack is that address.
bool returnedTo(const EXCEPTION_RECORD& record, const CONTEXT& context);

/// Whether committed, readable memory holds [address, address + size).
bool readableMemory(uint32_t address, uint32_t size);

/// Whether committed, executable memory holds `address`.
bool codeLiesAt(uint32_t address);

/// The loaded image (the program, a library, a module the loader loaded) that holds `address`;
/// nullptr for memory in no image.
HMODULE imageOwner(uint32_t address);

/// Whether a loaded image is a gauge module: a file ending in .gau.
bool isGaugeModule(HMODULE image);

/// Whether `address` lies in a loaded image that is no gauge module (a file ending in .gau):
/// the host program or a system library.
bool inHostImage(uint32_t address);

/// The exception, address and access of the fault, with no cause yet.
CrashFacts crashFacts(const EXCEPTION_RECORD& record);

/// What runs when a fault is judged.
struct RunningCalls {
  bool moduleCallRunning = false;
  /// A host service runs inside the innermost module call: host code then runs for the module
  /// by a call the calling convention allows.
  bool serviceRunning = false;
  /// The innermost module call called the module's code: when it did not (the host called a
  /// function of its own as a module's), what runs is the host's.
  bool calledModuleCode = true;
};

/// What made the fault, given the module's code and image (`inCode`, `inImage`, each taking an
/// address) and what runs. With no module call running, what is not the module's is the host's;
/// with one running and no service, host code that faults was reached from module code (a call
/// through a host pointer it found in a register, a jump into the host's image), and a stack
/// that overflows, in a service or not, nested or not, was used up by module code: the host's
/// own code takes under 2 KiB of the stack for each nested module call, and module calls nest
/// at most kDeepestModuleCalls deep (call_guard.h), a twentieth of the worker's stack, so only
/// module code's own frames (its recursion, its large locals) can have taken the rest. Makes no
/// allocation: exception handlers call it.
template <class InCode, class InImage>
CrashCause crashCause(const EXCEPTION_POINTERS& pointers, InCode inCode, InImage inImage,
                      RunningCalls running) {
  const bool moduleCallRunning = running.moduleCallRunning;
  const EXCEPTION_RECORD& record = *pointers.ExceptionRecord;
  const CONTEXT& context = *pointers.ContextRecord;
  const CrashFacts facts = crashFacts(record);
  const uint32_t at = facts.address;
  const bool x87 = record.ExceptionCode >= 0xC000008D && record.ExceptionCode <= 0xC0000093;
  if (x87 && (inCode(context.Eip) || inCode(at) || (moduleCallRunning && !codeLiesAt(at))))
    return CrashCause::ModuleCode;
  if (inCode(at) && facts.access == CrashAccess::Writing && inImage(facts.target))
    return inCode(facts.target) ? CrashCause::WroteOwnCode : CrashCause::WroteOwnData;
  if (inCode(at)) return CrashCause::ModuleCode;
  const bool executed = isExecuteFault(record);
  if (executed && inImage(at)) return CrashCause::JumpedIntoData;
  const uint32_t from = wildCallReturnAddress(record, context);
  if (from != 0 && inCode(from)) return CrashCause::JumpedNowhere;
  if (moduleCallRunning && running.calledModuleCode && record.ExceptionCode == EXCEPTION_STACK_OVERFLOW)
    return CrashCause::UsedUpStack;
  if (!moduleCallRunning) return CrashCause::HostCode;
  if (inHostImage(at))
    return running.serviceRunning || !running.calledModuleCode ? CrashCause::HostCode : CrashCause::ReachedHostCode;
  if (inImage(at)) return CrashCause::ModuleCode;
  if (codeLiesAt(at)) return CrashCause::CannotTell;
  if (!executed) return CrashCause::ModuleNoCode;
  return returnedTo(record, context) ? CrashCause::ReturnedNowhere : CrashCause::JumpedNowhere;
}

}  // namespace host
