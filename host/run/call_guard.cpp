// The guard around every call into module code: see call_guard.h.
#include "run/call_guard.h"

#include <cstring>
#include <optional>
#include <string>

#include "run/crash_text.h"
#include "run/exception_names.h"
#include "run/fault_origin.h"
#include "run/host_services.h"

extern "C" {
host::GuardFrame* gaugehost_current_frame = nullptr;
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
  stmxcsr [eax+80]
  fnsave [eax+84]
  fldcw [eax+42]
  fnstsw [eax+46]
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
  cmp dword ptr [ecx+68], 0
  je 3f
  fstp qword ptr [ecx+32]
3:
  mov esp, [ecx+16]
  pushfd
  pop dword ptr [ecx+76]
gaugehost_guard_resume:
  mov esp, [ecx+16]
  cld
  fnclex
  frstor [ecx+84]
  ldmxcsr [ecx+80]
  pop edi
  pop esi
  pop ebx
  mov eax, [ecx+64]
  pop ebp
  ret

_gaugehost_abort_call:
  mov ecx, dword ptr [_gaugehost_current_frame]
  mov dword ptr [ecx+64], 1
  jmp gaugehost_guard_resume
  .att_syntax prefix
)");

namespace host {

namespace {

char judgedFault[512] = "";

/// Appends `text` to the judged fault's line, cut to fit; allocates nothing.
void appendToJudgedFault(const char* text) {
  size_t length = std::strlen(judgedFault);
  while (*text && length + 1 < sizeof judgedFault) judgedFault[length++] = *text++;
  judgedFault[length] = 0;
}

/// Keeps the frame's fault as the judged fault unless one is kept already.
void keepJudgedFault(const GuardFrame& frame) {
  if (judgedFault[0]) return;
  appendToJudgedFault(frame.host->module().fileName().c_str());
  appendToJudgedFault(": ");
  appendToJudgedFault(frame.what);
  appendToJudgedFault(": ");
  appendToJudgedFault(frame.exceptionText);
}

/// Keeps the fault that a service recorded as it refused the frame's call as the judged fault,
/// as the line the run reports (GaugeRun::faultLine) unless one is kept already. Its strings
/// are gone before the call is abandoned.
void keepRefusal(const GuardFrame& frame) {
  if (judgedFault[0]) return;
  if (const std::optional<std::string> line = frame.host->faultLine())
    appendToJudgedFault(line->c_str());
}

LONG CALLBACK crashGuard(EXCEPTION_POINTERS* pointers) {
  GuardFrame* frame = gaugehost_current_frame;
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  if (!frame || isNotification(record.ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  // A fault in a call the guard has abandoned already: the host's code, on its way back from
  // the call, met what the module's code damaged. The first fault stays the call's; resuming
  // again would meet the same damage. The process's own last handler ends it (with
  // firstJudgedFault's line, in a worker).
  if (frame->exceptionText[0] || frame->aborted) return EXCEPTION_CONTINUE_SEARCH;
  // Only what the module's code made is the module's; an exception raised in the host's code
  // (a service, the system) while module code was running is the host's own failure.
  const Module& module = frame->host->module();
  CrashFacts facts = crashFacts(record);
  facts.cause = crashCause(
      *pointers, [&](uint32_t address) { return module.executable(address); },
      [&](uint32_t address) { return module.readable(address, 1); },
      {.moduleCallRunning = true,
       .serviceRunning = frame->servicesRunning > 0,
       .calledModuleCode = module.executable(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame->callee)))});
  writeCrashText(frame->exceptionText, sizeof frame->exceptionText, facts);
  keepJudgedFault(*frame);
  // Resume in the thunk's abort path, on a stack that is known to be sound.
  CONTEXT& context = *pointers->ContextRecord;
  context.Esp = frame->espBefore;
  context.Eip = reinterpret_cast<DWORD>(&gaugehost_abort_call);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void abortModuleCall() {
  if (!gaugehost_current_frame) return;
  // A refusal ends the call as a crash does: the host's code, on its way back from the call,
  // may meet what the module's code damaged before it called.
  keepRefusal(*gaugehost_current_frame);
  gaugehost_abort_call();
}

const char* firstJudgedFault() { return judgedFault; }

void forgetJudgedFault() { judgedFault[0] = 0; }

void installCrashGuard() {
  static bool installed = false;
  if (installed) return;
  AddVectoredExceptionHandler(1, crashGuard);
  installed = true;
}

}  // namespace host
