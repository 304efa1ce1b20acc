#include "stdcall_probe.h"

// uint32_t probeStdcall(function, args, count, stackLeft), itself cdecl. ESP is kept in the
// frame, not in a register, so a callee that breaks the convention cannot hide it. The caller's
// whole x87 state is saved before the call and put back after it, as the host's guard does: a
// callee that returns a double leaves it in ST(0), which nobody here pops, and eight of them
// would leave the x87 stack full for whatever the program computes next.
asm(R"(
  .text
  .globl _probeStdcall
_probeStdcall:
  pushl %ebp
  movl  %esp, %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  subl  $112, %esp
  fnsave -124(%ebp)
  frstor -124(%ebp)
  movl  12(%ebp), %esi
  movl  16(%ebp), %ecx
  movl  %esp, -16(%ebp)
1:
  testl %ecx, %ecx
  jz    2f
  decl  %ecx
  pushl (%esi,%ecx,4)
  jmp   1b
2:
  call  *8(%ebp)
  movl  %esp, %ecx
  subl  -16(%ebp), %ecx
  negl  %ecx
  movl  -16(%ebp), %esp
  frstor -124(%ebp)
  movl  20(%ebp), %edx
  movl  %ecx, (%edx)
  addl  $112, %esp
  popl  %edi
  popl  %esi
  popl  %ebx
  popl  %ebp
  ret
)");
