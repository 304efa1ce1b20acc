// Whose code made a crash: see fault_origin.h.
#include "run/fault_origin.h"

namespace host {

bool isExecuteFault(const EXCEPTION_RECORD& record) {
  return record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2 &&
         record.ExceptionInformation[0] == EXCEPTION_EXECUTE_FAULT;
}

uint32_t wildCallReturnAddress(const EXCEPTION_RECORD& record, const CONTEXT& context) {
  if (!isExecuteFault(record)) return 0;
  // The stack pointer is module code's to damage: read the word only from committed, readable
  // memory.
  MEMORY_BASIC_INFORMATION region{};
  const auto* top = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(context.Esp));
  if (!VirtualQuery(top, &region, sizeof region) || region.State != MEM_COMMIT ||
      (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) ||
      !(region.Protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                          PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)))
    return 0;
  const uintptr_t end = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
  if (reinterpret_cast<uintptr_t>(top) + sizeof *top > end) return 0;
  return *top;
}

}  // namespace host
