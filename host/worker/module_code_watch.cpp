// The command's own look at where the worker runs: see module_code_watch.h.
#include "worker/module_code_watch.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>

#include <cstring>
#include <utility>

namespace host {
namespace {

/// The instruction pointer of `thread`, held for as long as it takes to read it; false when the
/// system does not give it (the thread has ended, or cannot be held).
bool instructionPointer(HANDLE thread, uint32_t& eip) {
  if (SuspendThread(thread) == static_cast<DWORD>(-1)) return false;
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  const bool read = GetThreadContext(thread, &context) != 0;
  ResumeThread(thread);
  eip = read ? context.Eip : 0;
  return read;
}

/// The file name (without its folder) of the gauge module (a file ending in .gau) whose image in
/// `process` holds `address`, as the system names the file mapped there; "" for any other memory.
std::string gaugeImageAt(HANDLE process, uint32_t address) {
  const auto* at = reinterpret_cast<const void*>(static_cast<uintptr_t>(address));
  MEMORY_BASIC_INFORMATION region{};
  if (!VirtualQueryEx(process, at, &region, sizeof region) || region.State != MEM_COMMIT ||
      region.Type != MEM_IMAGE)
    return "";
  char path[MAX_PATH] = {};
  const DWORD length = GetMappedFileNameA(process, const_cast<void*>(at), path, sizeof path);
  if (length <= 4 || length >= sizeof path || _strnicmp(path + length - 4, ".gau", 4) != 0) return "";
  const char* name = path;
  for (const char* c = path; *c; ++c)
    if (*c == '\\' || *c == '/') name = c + 1;
  return name;
}

}  // namespace

ModuleCodeWatch::ModuleCodeWatch(void* process, Win32Handle thread, const KnownModuleFiles& files)
    : process_(process), thread_(std::move(thread)), files_(files) {}

void ModuleCodeWatch::look(uint64_t nowMs) {
  uint32_t eip = 0;
  const std::string image = thread_ && instructionPointer(thread_.get(), eip) ? gaugeImageAt(process_, eip) : "";
  if (image.empty()) {
    inModule_ = false;
    file_.clear();
    return;
  }
  if (!inModule_) since_ = nowMs;
  inModule_ = true;
  latest_ = nowMs;
  file_ = files_.name(image);
}

uint64_t ModuleCodeWatch::inModuleCodeMs() const { return inModule_ ? latest_ - since_ : 0; }

}  // namespace host
