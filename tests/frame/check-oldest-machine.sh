#!/usr/bin/env bash
# check-oldest-machine.sh MODULE.gau
# The host runs on Windows 95 and a 486 DX: a module must load there and its code must run there.
# Reads the module with LLVM's tools, independent of the build:
# - every instruction of every code section is one the 486 with its built-in x87 unit executes
#   (the 386's integer set, the 486's additions, the 387's and the 486's x87 set), so nothing of
#   the Pentium (CPUID, RDTSC, CMPXCHG8B, RDMSR), the Pentium Pro (CMOVcc, FCMOVcc, FCOMI, FUCOMI,
#   multi-byte NOP, UD2, SYSENTER), MMX or SSE;
# - the operating-system and subsystem versions it asks for are at most 4.0, since the Windows 95
#   and 98 loaders refuse a later one;
# - the header checksum is the file's.
set -u
module=$1
name=$(basename "$module")
fail=0
problem() { echo "$name: $*" >&2; fail=1; }

# The 486's instruction set as LLVM's disassembler names it in Intel syntax. String instructions
# carry their operand size (movsb, movsd), conditions their own names (jae, setne).
allowed="
  aaa aad aam aas adc add and arpl bound bsf bsr bt btc btr bts call cbw cdq clc cld cli clts
  cmc cmp cmpsb cmpsd cmpsw cwd cwde daa das dec div enter hlt idiv imul in inc insb insd insw
  int int3 into iret iretd ja jae jb jbe jcxz je jecxz jg jge jl jle jmp jne jno jnp jns jo jp js
  lahf lar lds lea leave les lfs lgdt lgs lidt ljmp lcall lldt lmsw lodsb lodsd lodsw loop loope
  loopne lsl lss ltr mov movsb movsd movsw movsx movzx mul neg nop not or out outsb outsd outsw
  pop popal popaw popfd popfw push pushal pushaw pushfd pushfw rcl rcr ret retf rol ror sahf sal
  sar sbb scasb scasd scasw seta setae setb setbe sete setg setge setl setle setne setno setnp
  setns seto setp sets sgdt shl shld shr shrd sidt sldt smsw stc std sti stosb stosd stosw str
  sub test verr verw wait xchg xlat xlatb xor
  bswap cmpxchg invd invlpg wbinvd xadd
  f2xm1 fabs fadd faddp fbld fbstp fchs fcom fcomp fcompp fcos fdecstp fdiv fdivp fdivr fdivrp
  ffree fiadd ficom ficomp fidiv fidivr fild fimul fincstp fist fistp fisub fisubr fld fld1 fldcw
  fldenv fldl2e fldl2t fldlg2 fldln2 fldpi fldz fmul fmulp fnclex fninit fnop fnsave fnstcw
  fnstenv fnstsw fpatan fprem fprem1 fptan frndint frstor fscale fsin fsincos fsqrt fst fstp fsub
  fsubp fsubr fsubrp ftst fucom fucomp fucompp fxam fxch fxtract fyl2x fyl2xp1
"
# Prefixes stand before the instruction on the same line.
prefixes="lock rep repe repne repz repnz data16 addr16 data32 addr32 cs ds es fs gs ss"

code=$(llvm-objdump -d --x86-asm-syntax=intel "$module" 2>&1) ||
  { echo "$name: cannot disassemble: $code" >&2; exit 1; }
# A line is "address: bytes<TAB>instruction"; LLVM names no instruction for 0xF1, the 386's and
# 486's one-byte debug trap (ICEBP), which a misbehaving fixture raises on purpose.
refused=$(awk -F '\t' -v allowed="$allowed" -v prefixes="$prefixes" '
  BEGIN {
    n = split(allowed, a, " "); for (i = 1; i <= n; i++) ok[a[i]] = 1
    n = split(prefixes, p, " "); for (i = 1; i <= n; i++) prefix[p[i]] = 1
  }
  /^[[:space:]]*[0-9a-f]+:[[:space:]]/ {
    split($1, head, ":"); address = head[1]; gsub(/[[:space:]]/, "", address)
    bytes = head[2]; gsub(/^[[:space:]]+|[[:space:]]+$/, "", bytes)
    text = $2; for (f = 3; f <= NF; f++) text = text " " $f
    gsub(/^[[:space:]]+|[[:space:]]+$/, "", text)
    if (text == "<unknown>" && bytes == "f1") next
    count = split(text, word, /[[:space:]]+/)
    i = 1; while (i < count && (word[i] in prefix)) i++
    mnemonic = word[i]
    # The 486 knows only the one-byte NOP; the forms with an operand came with the Pentium Pro.
    if (!(mnemonic in ok) || (mnemonic == "nop" && i < count))
      print "0x" address ": " text " (" bytes ")"
  }' <<<"$code")
if [ -n "$refused" ]; then
  while IFS= read -r line; do problem "not a 486 instruction at $line"; done <<<"$refused"
fi
echo "$code" | grep -q '^Disassembly of section' || problem "no code section to disassemble"

# The versions it asks of the system.
headers=$(llvm-readobj --file-headers "$module") || { echo "$name: not a PE file" >&2; exit 1; }
field() { awk -v f="$1:" '$1 == f { print $2 }' <<<"$headers"; }
for kind in OperatingSystem Subsystem; do
  major=$(field "Major${kind}Version") minor=$(field "Minor${kind}Version")
  if [ -z "$major" ] || [ -z "$minor" ]; then
    problem "no ${kind} version in the optional header"
  elif [ "$major" -gt 4 ] || { [ "$major" = 4 ] && [ "$minor" -gt 0 ]; }; then
    problem "asks for ${kind} version $major.$minor, later than 4.0"
  fi
done

# The checksum: the file's 16-bit words summed with the carry folded back in, the field itself
# (64 bytes into the optional header) counted as zero, then the file's length added.
size=$(stat -c %s "$module")
pe=$(od -An -tu4 -j60 -N4 "$module" | tr -d ' ')
field_offset=$((pe + 24 + 64))
stored=$(od -An -tu4 -j"$field_offset" -N4 "$module" | tr -d ' ')
computed=$(od -An -v -tu1 -w1 "$module" | awk -v skip="$field_offset" -v size="$size" '
  { byte[NR - 1] = $1 }
  END {
    for (i = skip; i < skip + 4; i++) byte[i] = 0
    sum = 0
    for (i = 0; i < size; i += 2) {
      sum += byte[i] + 256 * ((i + 1 < size) ? byte[i + 1] : 0)
      if (sum > 65535) sum = sum % 65536 + int(sum / 65536)
    }
    if (sum > 65535) sum = sum % 65536 + int(sum / 65536)
    printf "%d\n", (sum + size) % 4294967296
  }')
[ "$stored" = "$computed" ] ||
  problem "header checksum is $(printf '0x%08X' "$stored"), the file's is $(printf '0x%08X' "$computed")"

[ "$fail" = 0 ] && echo "$name: ok (486 code, system 4.0, checksum $(printf '0x%08X' "$stored"))"
exit "$fail"
