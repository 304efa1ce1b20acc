// Whose code made a crash: see fault_origin.h.
#include "run/fault_origin.h"

#include <cstring>

namespace host {
namespace {

// Answers questions about a fault from the exception record, the saved registers and the memory
// map. Addresses are checked with VirtualQuery before anything is read through them, since a
// damaged stack pointer could otherwise fault again inside the handler. The crashCause template in
// the header combines these answers into one cause; crashFacts gives it the raw facts.
constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
// PAGE_EXECUTE alone belongs here but not in kReadable, as it does not promise read access.
constexpr DWORD kExecutable =
    PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

/// Whether committed memory holds `address` with one of the protections in `wanted`.
bool committedWith(uint32_t address, DWORD wanted) {
  MEMORY_BASIC_INFORMATION region{};
  const auto* at = reinterpret_cast<const void*>(static_cast<uintptr_t>(address));
  // Guard and no-access pages count as unusable even when committed; reading a guard page would
  // raise an exception of its own.
  return VirtualQuery(at, &region, sizeof region) && region.State == MEM_COMMIT &&
         !(region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) && (region.Protect & wanted);
}

/// The stack word at `address` into `word`. The stack pointer is module code's to damage: the
/// word is read only from committed, readable memory.
bool stackWord(uint32_t address, uint32_t& word) {
  if (!readableMemory(address, sizeof word)) return false;
  std::memcpy(&word, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), sizeof word);
  return true;
}

}  // namespace

bool readableMemory(uint32_t address, uint32_t size) {
  // Refuses a range that wraps: for 4 bytes at 0xFFFFFFFE the limit is 0xFFFFFFFC.
  if (size == 0 || address > 0xFFFFFFFFu - (size - 1)) return false;
  const uint32_t last = address + (size - 1);
  // Four bytes at 0x1FFE end at 0x2001, so pages 0x1000 and 0x2000 are both asked about. The exit
  // test comes before the step, so the last page of the address space does not wrap the loop.
  for (uint32_t page = address & ~0xFFFu;; page += 0x1000) {
    if (!committedWith(page < address ? address : page, kReadable)) return false;
    if (page >= (last & ~0xFFFu)) return true;
  }
}

CrashSide crashSide(CrashCause cause) {
  switch (cause) {
    case CrashCause::HostCode: return CrashSide::Host;
    case CrashCause::CannotTell: return CrashSide::CannotTell;
    default: return CrashSide::Module;
  }
}

bool isExecuteFault(const EXCEPTION_RECORD& record) {
  return record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2 &&
         record.ExceptionInformation[0] == EXCEPTION_EXECUTE_FAULT;
}

// A call pushes its return address before the target faults, so that word is still at ESP. After a
// plain jump it can be anything, so the caller must check that it lies in code.
uint32_t wildCallReturnAddress(const EXCEPTION_RECORD& record, const CONTEXT& context) {
  uint32_t word = 0;
  if (!isExecuteFault(record) || !stackWord(context.Esp, word)) return 0;
  return word;
}

// A return with ESP at 0x1000 takes its target from there and leaves ESP at 0x1004, so the target
// is at ESP - 4. The test for 4 keeps the subtraction from wrapping.
bool returnedTo(const EXCEPTION_RECORD& record, const CONTEXT& context) {
  uint32_t word = 0;
  return isExecuteFault(record) && context.Esp >= 4 && stackWord(context.Esp - 4, word) &&
         word == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record.ExceptionAddress));
}

bool codeLiesAt(uint32_t address) { return committedWith(address, kExecutable); }

HMODULE imageOwner(uint32_t address) {
  // Asked of no image, the loader would answer with the program's own.
  MEMORY_BASIC_INFORMATION region{};
  const auto* at = reinterpret_cast<const char*>(static_cast<uintptr_t>(address));
  if (!VirtualQuery(at, &region, sizeof region) || region.State != MEM_COMMIT ||
      region.Type != MEM_IMAGE)
    return nullptr;
  HMODULE owner = nullptr;
  // The reference count is left alone, so the handle needs no release and does not keep the image
  // loaded.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          at, &owner))
    return nullptr;
  return owner;
}

bool isGaugeModule(HMODULE image) {
  char name[MAX_PATH];
  const DWORD length = GetModuleFileNameA(image, name, sizeof name);
  // A failed query gives length 0 and so false; the ending is compared without regard to case.
  return length > 4 && _strnicmp(name + length - 4, ".gau", 4) == 0;
}

bool inHostImage(uint32_t address) {
  const HMODULE owner = imageOwner(address);
  return owner && !isGaugeModule(owner);
}

CrashFacts crashFacts(const EXCEPTION_RECORD& record) {
  // The cause keeps its default, HostCode, until a caller sets it.
  CrashFacts facts{.code = static_cast<uint32_t>(record.ExceptionCode),
                   .address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record.ExceptionAddress))};
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
    const ULONG_PTR kind = record.ExceptionInformation[0];
    // Windows reports 0 for a read and 1 for a write; any other kind is taken as execution.
    facts.access = kind == 0 ? CrashAccess::Reading : kind == 1 ? CrashAccess::Writing : CrashAccess::Executing;
    facts.target = static_cast<uint32_t>(record.ExceptionInformation[1]);
  }
  return facts;
}

}  // namespace host
