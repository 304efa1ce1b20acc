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

/// The looks themselves run on a thread of their own. Holding a thread of another process and
/// reading its context can wait without end under Wine (when the held thread is itself inside
/// the system's handling of an exception, a single step say), and the command must stay free to
/// stop the worker: a look that does not answer in time counts as no sighting, and no look is
/// asked for again until it has answered. The looker owns copies of both handles and its state,
/// and frees them when it ends, however late that is.
struct Looker {
  HANDLE process = nullptr, thread = nullptr;
  HANDLE asked = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE answered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  volatile LONG leaving = 0;
  std::string image;  // the latest look's answer, written before `answered` is set
};

namespace {

void freeLooker(Looker* looker) {
  for (HANDLE handle : {looker->process, looker->thread, looker->asked, looker->answered})
    if (handle) CloseHandle(handle);
  delete looker;
}

DWORD WINAPI lookerMain(void* parameter) {
  auto* looker = static_cast<Looker*>(parameter);
  while (WaitForSingleObject(looker->asked, INFINITE) == WAIT_OBJECT_0 && !looker->leaving) {
    uint32_t eip = 0;
    looker->image = instructionPointer(looker->thread, eip) ? gaugeImageAt(looker->process, eip) : "";
    SetEvent(looker->answered);
  }
  freeLooker(looker);
  return 0;
}

/// How long a look may take before it counts as no sighting.
constexpr DWORD kLookAnswerMs = 100;

/// How long the watch's end waits for the looker to end. By then the worker has ended or been
/// stopped, so a look still out returns at once with nothing; the bound is for a system that
/// keeps it waiting all the same, and the command then goes on without it.
constexpr DWORD kLookerEndMs = 2000;

}  // namespace

ModuleCodeWatch::ModuleCodeWatch(void* process, Win32Handle thread, const KnownModuleFiles& files)
    : files_(files) {
  if (!thread) return;
  auto* looker = new Looker;
  const HANDLE self = GetCurrentProcess();
  const bool copied =
      DuplicateHandle(self, process, self, &looker->process, 0, FALSE, DUPLICATE_SAME_ACCESS) &&
      DuplicateHandle(self, thread.get(), self, &looker->thread, 0, FALSE, DUPLICATE_SAME_ACCESS);
  Win32Handle started(copied && looker->asked && looker->answered
                          ? CreateThread(nullptr, 64 * 1024, lookerMain, looker, 0, nullptr)
                          : nullptr);
  if (!started) {
    freeLooker(looker);
    return;
  }
  looker_ = looker;
  lookerThread_ = std::move(started);
}

ModuleCodeWatch::~ModuleCodeWatch() {
  if (!looker_) return;
  InterlockedExchange(&looker_->leaving, 1);
  SetEvent(looker_->asked);  // the looker ends at its next wait, and frees itself
  // The command goes on, and so ends, only once the looker has. A worker that ends at once can
  // end before the looker has even started on a busy machine, and Wine crashes the whole
  // process with SIGSEGV when a thread that the process's end kills is still inside its
  // start-up: the command would print its verdict and then die.
  WaitForSingleObject(lookerThread_.get(), kLookerEndMs);
}

void ModuleCodeWatch::look(uint64_t nowMs) {
  std::string image;
  if (looker_) {
    // A look still out from before is waited for first; its answer is stale and left unused.
    if (pending_ && WaitForSingleObject(looker_->answered, 0) == WAIT_OBJECT_0) pending_ = false;
    if (!pending_) {
      SetEvent(looker_->asked);
      if (WaitForSingleObject(looker_->answered, kLookAnswerMs) == WAIT_OBJECT_0)
        image = looker_->image;
      else
        pending_ = true;
    }
  }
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
