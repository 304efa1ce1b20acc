// The worker's side of worker_message.h: every module call written on the board before it is
// made, the verb's end reported, and an exception that no guard caught reported from a
// last-chance filter that allocates nothing, after which the worker ends at once. No crash dialog and no debugger:
// the filter ends the process itself, and the error mode forbids the system's dialogs.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "module/module_calls.h"
#include "run/exception_names.h"
#include "run/fault_origin.h"
#include "worker/worker.h"
#include "worker/worker_board.h"
#include "worker/worker_message.h"

namespace host {
namespace {

HANDLE channel = nullptr;
host::WorkerBoard* board = nullptr;

void send(const char* text, size_t length) {
  DWORD written = 0;
  while (length > 0 && WriteFile(channel, text, static_cast<DWORD>(length), &written, nullptr) &&
         written > 0) {
    text += written;
    length -= written;
  }
}

/// A message line in fixed storage: the listener and the filter allocate nothing.
struct Line {
  char text[host::kLongestMessage];
  size_t length = 0;
  void add(const char* part) {
    for (; *part && length + 1 < sizeof text; ++part)
      text[length++] = (*part == '\n' || *part == '\t' || *part == '\r') ? ' ' : *part;
  }
  void addRaw(const char* part) {
    for (; *part && length + 1 < sizeof text; ++part) text[length++] = *part;
  }
  void addHex(uint32_t value) {
    char digits[11] = "0x";
    for (int i = 0; i < 8; ++i) digits[2 + i] = "0123456789ABCDEF"[(value >> (28 - 4 * i)) & 15];
    digits[10] = 0;
    addRaw(digits);
  }
  void send() {
    text[length++] = '\n';
    host::send(text, length);
  }
};

void entering(const char* file, const char* what) {
  // What the verb printed so far reaches the terminal even if the call never returns.
  std::fflush(stdout);
  std::fflush(stderr);
  const int32_t depth = board->depth;
  if (depth >= 0 && depth < host::WorkerBoard::kNamedCalls) host::writeBoardCall(board->calls[depth], file, what);
  host::writeBoardCall(board->latest, file, what);
  board->depth = depth + 1;
  board->steps = board->steps + 1;
}

void left() {
  board->depth = board->depth - 1;
  board->steps = board->steps + 1;
}

void waiting(bool on) {
  board->waiting = board->waiting + (on ? 1 : -1);
  board->steps = board->steps + 1;
}

const host::ModuleCallListener kListener{.entering = entering, .left = left, .waiting = waiting};

/// Whether `address` lies in a loaded gauge module (a file ending in .gau) rather than in the
/// host program or a system library.
bool inGaugeModule(const void* address) {
  HMODULE owner = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<const char*>(address), &owner))
    return false;
  char name[MAX_PATH];
  const DWORD length = GetModuleFileNameA(owner, name, sizeof name);
  return length > 4 && _strnicmp(name + length - 4, ".gau", 4) == 0;
}

Line crashLine;
volatile bool failurePrinted = false;

/// Whether module code made the fault (fault_origin.h). Outside a gauge run's guard the worker
/// knows no one module's sections: the whole image of every gauge module counts as its code.
bool madeByModule(const EXCEPTION_POINTERS& pointers) {
  const auto inGauge = [](uint32_t address) {
    return inGaugeModule(reinterpret_cast<const void*>(static_cast<uintptr_t>(address)));
  };
  return host::madeByModule(pointers, inGauge, inGauge);
}

[[noreturn]] void reportCrash(const EXCEPTION_POINTERS& pointers) {
  const EXCEPTION_RECORD& record = *pointers.ExceptionRecord;
  if (failurePrinted) {
    // The line already printed names the first fault; what the module does after it is its
    // consequence.
    send("exit 1\n", 7);
    TerminateProcess(GetCurrentProcess(), 1);
    ExitProcess(1);
  }
  crashLine.length = 0;
  crashLine.addRaw("crash ");
  crashLine.addHex(record.ExceptionCode);
  crashLine.addRaw(" ");
  crashLine.addHex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record.ExceptionAddress)));
  crashLine.addRaw(madeByModule(pointers) ? " module" : " host");
  crashLine.send();
  TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
  ExitProcess(record.ExceptionCode);
}

LONG WINAPI lastChance(EXCEPTION_POINTERS* pointers) { reportCrash(*pointers); }

/// Module code outside a gauge run's guard (the entry point, run by the loader, which would
/// swallow the exception and fail the load without naming it): a crash there ends the worker
/// at once. The guard's own handler comes first and takes what happens inside its calls.
LONG CALLBACK moduleCrash(EXCEPTION_POINTERS* pointers) {
  if (host::isNotification(pointers->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  if (!madeByModule(*pointers)) return EXCEPTION_CONTINUE_SEARCH;
  reportCrash(*pointers);
}

bool worker = false;

}  // namespace

bool isWorker() { return worker; }

void noteFailurePrinted() { failurePrinted = true; }

int failure(const std::string& line) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  noteFailurePrinted();
  return 1;
}

void sendReply(const std::string& text) {
  Line line;
  line.addRaw("reply ");
  line.add(text.c_str());
  line.send();
}

int runAsWorker(int argc, char** argv, const WorkerJobs& jobs) {
  worker = true;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(lastChance);
  AddVectoredExceptionHandler(0, moduleCrash);
  const auto handle = [&](int index) -> HANDLE {
    char* end = nullptr;
    const unsigned long long value = index < argc ? std::strtoull(argv[index], &end, 16) : 0;
    return end && *end == 0 ? reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value)) : nullptr;
  };
  channel = handle(2);
  const HANDLE section = handle(3);
  if (argc >= 5 && section)
    board = static_cast<host::WorkerBoard*>(
        MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, sizeof(host::WorkerBoard)));
  if (argc < 5 || !channel || !board) {
    std::fprintf(stderr, "gaugehost: %s is started by gaugehost itself\n", host::kWorkerFlag);
    return 2;
  }
  // A worker that starts a worker of its own hands these on to no one.
  SetHandleInformation(channel, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(section, HANDLE_FLAG_INHERIT, 0);
  host::setModuleCallListener(&kListener);
  // The first step: the worker is up, and from now on the command times its silences.
  board->steps = board->steps + 1;
  const int status = jobs(argv[4], std::vector<std::string>(argv + 5, argv + argc));
  std::fflush(stdout);
  std::fflush(stderr);
  Line line;
  line.addRaw("exit ");
  line.addRaw(std::to_string(status).c_str());
  line.send();
  return status;
}

}  // namespace host
