// Inside the host core: the guard around every call into module code.
//
// A small assembly thunk saves the caller's whole x87 state and MXCSR, pushes the stdcall
// arguments, loads the module's x87 control word, calls, and records what the callee left
// behind (ESP, EBX, ESI, EDI, EBP, EFLAGS, the x87 control and status words, EAX:EDX or st(0));
// then it restores the caller's state whatever the callee did: registers, stack, x87 state,
// MXCSR, and the direction flag cleared. A fault inside the call (a service slot this host does
// not offer, a service handed a bad record, any exception) abandons the module call: control
// returns to the thunk's caller with the stack and registers as they were before the call.
// The exception handler allocates nothing: it writes the fault's text into the frame, and the
// host records it once the thunk has returned.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

class GaugeRun;

constexpr uint32_t kDirectionFlag = 1u << 10;  // in EFLAGS

struct GuardFrame {
  // Written by the thunk.
  uint32_t savedEbx, savedEsi, savedEdi, savedEbp;  // at entry, restored at exit
  uint32_t espBefore;  // ESP just before the arguments are pushed
  uint32_t espAfter;  // ESP when the callee returned
  uint32_t eax, edx;
  double st0;  // the result of a callee that returns a double
  uint16_t callerControlWord;
  uint16_t moduleControlWord;  // loaded before the call
  uint16_t controlWordAfter;  // as the callee left it
  uint16_t statusWordBefore;
  uint32_t calleeEbx, calleeEsi, calleeEdi, calleeEbp;  // as the callee left them
  uint32_t aborted;  // 1 when a fault abandoned the call
  uint32_t returnsDouble;
  uint16_t statusWordAfter;
  uint16_t reserved0;
  uint32_t flagsAfter;  // EFLAGS as the callee left them (bit 10: the direction flag)
  uint32_t callerMxcsr;
  uint8_t callerFpu[108];  // FNSAVE image of the caller's x87 state
  // Kept by the host.
  GuardFrame* previous;
  GaugeRun* host;
  const char* what;  // the routine, callback or function being called
  char exceptionText[200];  // written by the exception handler: "" when there was none
  /// The host's services running inside this call now (serve, services.cpp): host code that runs
  /// while none does was reached from module code, not called through a service.
  int32_t servicesRunning;
  const void* callee;  // the function called
  /// How many guarded calls this one is deep: 1 for a routine the host calls, 2 for a callback
  /// a service of that routine's makes, and so on.
  int32_t depth;
};

/// The deepest that guarded calls nest. A gauge's routine calls a service that calls its
/// callbacks: two deep. Module code that calls the services back from inside their callbacks
/// nests without end (until the stack overflows); the call that would go past this bound is
/// refused and the run's fault is the module's.
constexpr int32_t kDeepestModuleCalls = 64;
static_assert(offsetof(GuardFrame, espBefore) == 16);
static_assert(offsetof(GuardFrame, st0) == 32);
static_assert(offsetof(GuardFrame, callerControlWord) == 40);
static_assert(offsetof(GuardFrame, moduleControlWord) == 42);
static_assert(offsetof(GuardFrame, controlWordAfter) == 44);
static_assert(offsetof(GuardFrame, statusWordBefore) == 46);
static_assert(offsetof(GuardFrame, calleeEbx) == 48);
static_assert(offsetof(GuardFrame, aborted) == 64);
static_assert(offsetof(GuardFrame, returnsDouble) == 68);
static_assert(offsetof(GuardFrame, statusWordAfter) == 72);
static_assert(offsetof(GuardFrame, flagsAfter) == 76);
static_assert(offsetof(GuardFrame, callerMxcsr) == 80);
static_assert(offsetof(GuardFrame, callerFpu) == 84);

extern "C" {
/// The innermost guarded call, or nullptr outside module code.
extern GuardFrame* gaugehost_current_frame;
/// Calls `function` with `argc` 32-bit arguments; returns 1 when a fault abandoned the call.
uint32_t gaugehost_guarded_call(GuardFrame* frame, const void* function, const uint32_t* args,
                                uint32_t argc);
}

/// Whether a host service runs inside the innermost guarded call now.
inline bool serviceRunning() { return gaugehost_current_frame && gaugehost_current_frame->servicesRunning > 0; }

/// Abandons the innermost guarded call. The fault must already be recorded, and the caller must
/// hold no object with a destructor: its frame is skipped. Returns only outside a guarded call.
/// The run's fault becomes the judged fault (firstJudgedFault), as a crash's does.
void abortModuleCall();

/// The first fault the guard judged, or with which a service refused a call, since
/// forgetJudgedFault, as the line that reports it ("FILE: CALL: WHAT"); "" when none. A crash
/// of the host's own code that follows, before the fault is reported and before other module
/// code runs, is the fault's consequence (module code that damaged what the host keeps on its
/// stack, say): this is the line that reports both.
const char* firstJudgedFault();
/// Forgets the judged fault: it has been reported, or other module code starts.
void forgetJudgedFault();

/// Catches every exception raised during a guarded call (in module code or in the host's own
/// code that the call reached) but the debug-output notifications.
void installCrashGuard();

}  // namespace host
