// The guard around every call into module code: see call_guard.h.
#include "call_guard.h"

#include <cstdio>
#include <string>

#include "host_services.h"

extern "C" {
// The frame of the guarded call in progress; null means there is none. It must already point to
// the frame passed to the thunk when the call starts, because the thunk reloads it from here
// afterwards without a null test.
host::GuardFrame* gaugehost_current_frame = nullptr;
// Does not return to its caller. It sets the frame's result to 1, resets the x87 unit and jumps
// into the thunk's tail, so the guarded call itself returns 1.
void gaugehost_abort_call();
}

// cdecl: frame, function, args, argc. Offsets are those pinned in call_guard.h.
asm(R"(
  .text
  .globl _gaugehost_guarded_call
  .globl _gaugehost_abort_call
  .intel_syntax noprefix
_gaugehost_guarded_call:
  push ebp
  mov ebp, esp
  push ebx
  push esi
  push edi
  mov eax, [ebp+8]
  mov [eax+0], ebx
  mov [eax+4], esi
  mov [eax+8], edi
  mov [eax+12], ebp
  mov ecx, [ebp+20]
  mov edx, [ebp+16]
  mov [eax+16], esp
  fnstcw [eax+40]
  fnstsw [eax+46]
  fldcw [eax+42]
1:
  test ecx, ecx
  jz 2f
  dec ecx
  push dword ptr [edx+ecx*4]
  jmp 1b
2:
  mov eax, [ebp+12]
  call eax
  mov ecx, dword ptr [_gaugehost_current_frame]
  mov [ecx+20], esp
  mov [ecx+24], eax
  mov [ecx+28], edx
  mov [ecx+48], ebx
  mov [ecx+52], esi
  mov [ecx+56], edi
  mov [ecx+60], ebp
  fnstcw [ecx+44]
  fnstsw [ecx+72]
  fldcw [ecx+40]
  cmp dword ptr [ecx+68], 0
  je 3f
  fstp qword ptr [ecx+32]
3:
gaugehost_guard_resume:
  mov esp, [ecx+16]
  pop edi
  pop esi
  pop ebx
  mov eax, [ecx+64]
  pop ebp
  ret

_gaugehost_abort_call:
  mov ecx, dword ptr [_gaugehost_current_frame]
  mov dword ptr [ecx+64], 1
  fninit
  fldcw [ecx+40]
  jmp gaugehost_guard_resume
  .att_syntax prefix
)");

namespace host {

// Inside a guarded call this does not return: the stack is cut back to the thunk, and destructors
// of C++ objects in the frames between do not run. Without a current frame it does nothing.
void abortModuleCall() {
  if (gaugehost_current_frame) gaugehost_abort_call();
}

namespace {

// Null makes crashGuard pass the code on to other handlers, so adding a case here also makes that
// exception end the module call.
const char* exceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_IN_PAGE_ERROR: return "in-page error";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_INT_OVERFLOW: return "integer overflow";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "array bounds exceeded";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data";
    case EXCEPTION_BREAKPOINT: return "breakpoint";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW: return "floating-point exception";
    default: return nullptr;
  }
}

LONG CALLBACK crashGuard(EXCEPTION_POINTERS* pointers) {
  GuardFrame* frame = gaugehost_current_frame;
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  const char* name = exceptionName(record.ExceptionCode);
  // Without a frame there is no thunk to resume in.
  if (!frame || !name) return EXCEPTION_CONTINUE_SEARCH;
  char text[200];
  std::snprintf(text, sizeof text, "%s raised exception 0x%08lX (%s) at 0x%08X", frame->what,
                static_cast<unsigned long>(record.ExceptionCode), name,
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(record.ExceptionAddress)));
  std::string message = text;
  // Parameter 0 is the kind of access and parameter 1 the address: a read through null appends ",
  // reading 0x00000000".
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
    const ULONG_PTR kind = record.ExceptionInformation[0];
    std::snprintf(text, sizeof text, ", %s 0x%08X",
                  kind == 0 ? "reading" : kind == 1 ? "writing" : "executing",
                  static_cast<unsigned>(record.ExceptionInformation[1]));
    message += text;
  }
  Host::Services::recordFault(*frame->host, std::move(message));
  // Resume in the thunk's abort path, on a stack that is known to be sound.
  CONTEXT& context = *pointers->ContextRecord;
  // Two registers are enough: the abort path loads ecx from the global, and the thunk's tail pops
  // edi, esi, ebx and ebp from its own stack.
  context.Esp = frame->espBefore;
  context.Eip = reinterpret_cast<DWORD>(&gaugehost_abort_call);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void installCrashGuard() {
  static bool installed = false;
  if (installed) return;
  // The 1 puts the guard ahead of vectored handlers already registered; the flag keeps a second
  // call from adding it twice.
  AddVectoredExceptionHandler(1, crashGuard);
  installed = true;
}

}  // namespace host
