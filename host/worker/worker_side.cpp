// The worker's side of worker_message.h: every module call written on the board before it is
// made, the verb's end reported, and an exception that no guard caught reported from a
// last-chance filter that allocates nothing, after which the worker ends at once. No crash dialog and no debugger:
// the filter ends the process itself, and the error mode forbids the system's dialogs.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "common/failure.h"
#include "common/module_calls.h"
#include "common/stop_request.h"
#include "module/checked_file.h"
#include "pe/mapped_sections.h"
#include "run/call_guard.h"
#include "run/crash_text.h"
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

/// A message line in fixed storage, the worker's mark first: the listener and the filter
/// allocate nothing.
struct Line {
  char text[host::kLongestMessage];
  size_t length = 1;
  Line() { text[0] = host::kWorkerMark; }
  /// Empties the line down to its mark.
  void clear() { length = 1; }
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
  void addNumber(int value) {
    char digits[12];
    int count = 0;
    for (unsigned rest = value < 0 ? 0u : static_cast<unsigned>(value); count == 0 || rest > 0; rest /= 10)
      digits[count++] = static_cast<char>('0' + rest % 10);
    while (count > 0 && length + 1 < sizeof text) text[length++] = digits[--count];
  }
  void send() {
    text[length++] = '\n';
    host::send(text, length);
  }
};

/// Sends the message `words`, the worker's mark before it.
void sendMessage(const char* words) {
  Line line;
  line.addRaw(words);
  line.send();
}

/// How deep the module calls that run now nest, as the worker counts them itself.
int callDepth = 0;

// Each step comes before the change it counts, and the names before the depth that shows them
// (worker_board.h): the command never sees a call begin or a wait end without its step.
void entering(const char* file, const char* what) {
  // Module code starts outside every module call: a fault judged before is behind it.
  if (!gaugehost_current_frame) host::forgetJudgedFault();
  // What the verb printed so far reaches the terminal even if the call never returns.
  std::fflush(stdout);
  std::fflush(stderr);
  const int32_t depth = host::readCounts(*board).depth;
  if (depth >= 0 && depth < host::WorkerBoard::kNamedCalls) host::writeBoardCall(board->calls[depth], file, what);
  host::writeBoardCall(board->latest, file, what);
  host::stepAndChange(*board, &host::WorkerBoard::depth, 1);
  // The call on the channel too, before module code runs: whatever module code writes there
  // comes after it (worker_message.h).
  Line line;
  line.addRaw("call ");
  line.addNumber(++callDepth);
  line.addRaw(" ");
  line.add(file);
  line.addRaw("\t");
  line.add(what);
  line.send();
}

void left() {
  host::stepAndChange(*board, &host::WorkerBoard::depth, -1);
  // Module code runs again only when the call returned into another.
  if (--callDepth <= 0) {
    callDepth = 0;
    return;
  }
  Line line;
  line.addRaw("back ");
  line.addNumber(callDepth);
  line.send();
}

void waiting(bool on) { host::stepAndChange(*board, &host::WorkerBoard::waiting, on ? 1 : -1); }

const host::ModuleCallListener kListener{.entering = entering, .left = left, .waiting = waiting};

/// The base of the loaded gauge module (a file ending in .gau) whose image holds `address`;
/// nullptr for the host program, a system library or no image.
const char* gaugeModuleBase(uint32_t address) {
  const HMODULE owner = imageOwner(address);
  return owner && isGaugeModule(owner) ? reinterpret_cast<const char*>(owner) : nullptr;
}

bool inGaugeImage(uint32_t address) { return gaugeModuleBase(address) != nullptr; }

/// Whether `address` lies in an executable section of a loaded gauge module, by the section
/// table the loader mapped; the whole image counts when that table cannot be read.
bool inGaugeCode(uint32_t address) {
  const char* base = gaugeModuleBase(address);
  if (!base) return false;
  const auto start = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base));
  switch (mappedSectionAt(start, address - start, kGaugeModuleFile.maxSections, readableMemory)) {
    case MappedSection::Unread:
    case MappedSection::Code:
      return true;
    case MappedSection::None:
    case MappedSection::Data:
      return false;
  }
  return true;
}

Line crashLine;
volatile bool failurePrinted = false;

/// What made the fault (fault_origin.h). Outside a gauge run's guard the worker knows no one
/// module: every loaded gauge module's code and image count.
CrashFacts judgeCrash(const EXCEPTION_POINTERS& pointers) {
  CrashFacts facts = crashFacts(*pointers.ExceptionRecord);
  facts.cause = crashCause(pointers, inGaugeCode, inGaugeImage,
                           {.moduleCallRunning = board && host::runningCalls(*board) > 0,
                            .serviceRunning = serviceRunning()});
  return facts;
}

[[noreturn]] void reportCrash(const EXCEPTION_POINTERS& pointers) {
  const EXCEPTION_RECORD& record = *pointers.ExceptionRecord;
  if (failurePrinted) {
    // The line already printed names the first fault; what the module does after it is its
    // consequence.
    // In the storage kept for it: a crash may have left little of the stack.
    crashLine.clear();
    crashLine.addRaw("exit 1");
    crashLine.send();
    TerminateProcess(GetCurrentProcess(), 1);
    ExitProcess(1);
  }
  if (host::firstJudgedFault()[0]) {
    // The host's code crashed on the damage of a module call whose fault the guard judged
    // first: that fault is the run's line.
    crashLine.clear();
    crashLine.addRaw("fail ");
    crashLine.add(host::firstJudgedFault());
    crashLine.send();
    TerminateProcess(GetCurrentProcess(), 1);
    ExitProcess(1);
  }
  const CrashFacts facts = judgeCrash(pointers);
  crashLine.clear();
  crashLine.addRaw("crash ");
  crashLine.addHex(facts.code);
  crashLine.addRaw(" ");
  crashLine.addHex(facts.address);
  crashLine.addRaw(" ");
  crashLine.addRaw(crashCauseWord(facts.cause));
  if (facts.access != CrashAccess::None) {
    crashLine.addRaw(" ");
    crashLine.addRaw(crashAccessWord(facts.access));
    crashLine.addRaw(" ");
    crashLine.addHex(facts.target);
  }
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
  if (crashSide(judgeCrash(*pointers).cause) != CrashSide::Module) return EXCEPTION_CONTINUE_SEARCH;
  reportCrash(*pointers);
}

/// A verb's failure (failure.h), in a worker: the command prints it, the one line of the run,
/// whatever follows.
void sendFailure(const char* line) {
  Line message;
  message.addRaw("fail ");
  message.add(line);
  message.send();
  noteFailurePrinted();
}

}  // namespace

void noteFailurePrinted() {
  failurePrinted = true;
  host::forgetJudgedFault();
}

void sendReply(const std::string& text) {
  Line line;
  line.addRaw("reply ");
  line.add(text.c_str());
  line.send();
}

int runAsWorker(int argc, char** argv, const WorkerJobs& jobs) {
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
  host::setFailureReporter(sendFailure);
  // Ctrl+C reaches the worker too: it sets the command's request, which the verb looks at.
  host::listenForStopRequests();
  // The worker is up, and from now on the command times its silences: said on the channel
  // before any module code runs, so no module code can keep it from being said.
  // Its first step comes before: a command that has read the message sees at least one step,
  // unless module code has wiped the board since.
  host::step(*board);
  sendMessage("up");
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
