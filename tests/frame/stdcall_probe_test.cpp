// The stack probe's own controls: routines of known conventions, written in assembly so no
// compiler choice changes them, each measured as the routines of the modules are.
#include <gtest/gtest.h>

#include <vector>

#include "stdcall_probe.h"

// Each returns its first argument minus its second, so a swapped order shows in EAX.
extern "C" uint32_t probeControlStdcall(uint32_t, uint32_t);  // removes both arguments
extern "C" uint32_t probeControlCdecl(uint32_t, uint32_t);  // leaves both to the caller
extern "C" uint32_t probeControlPopsThree(uint32_t, uint32_t);  // removes one word too many
asm(R"(
  .text
  .globl _probeControlStdcall
_probeControlStdcall:
  movl  4(%esp), %eax
  subl  8(%esp), %eax
  ret   $8
  .globl _probeControlCdecl
_probeControlCdecl:
  movl  4(%esp), %eax
  subl  8(%esp), %eax
  ret
  .globl _probeControlPopsThree
_probeControlPopsThree:
  movl  4(%esp), %eax
  subl  8(%esp), %eax
  ret   $12
)");

namespace {

struct Control {
  const char* name;
  const void* function;
  int32_t stackLeft;  // what the probe must report
};

TEST(StdcallProbe, ReportsWhatEachConventionLeavesOnTheStack) {
  const std::vector<Control> controls{
      {"stdcall", reinterpret_cast<const void*>(probeControlStdcall), 0},
      {"cdecl", reinterpret_cast<const void*>(probeControlCdecl), 8},
      {"one word too many", reinterpret_cast<const void*>(probeControlPopsThree), -4},
  };
  for (const Control& control : controls) {
    const ProbeResult result = probeCall(control.function, {10, 3});
    EXPECT_EQ(result.eax, 7u) << control.name;
    EXPECT_EQ(result.stackLeft, control.stackLeft) << control.name;
  }
}

}  // namespace
