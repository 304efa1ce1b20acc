// The supervising command's side of worker_message.h. A reader thread takes the worker's
// messages off the channel; the command waits for the worker to end, looking at its board a few
// times a second, stops it when its steps stand still past the time limit or a message is
// malformed, and then says in one line what happened unless the verb itself finished.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text_format.h"
#include "run/exception_names.h"
#include "worker/worker.h"
#include "worker/worker_board.h"
#include "worker/worker_message.h"

namespace host {
namespace {

unsigned callLimitSeconds() {
  // The process's environment as Windows keeps it, which a caller in this process may have
  // changed since the C runtime copied it.
  char text[32] = {};
  const DWORD length = GetEnvironmentVariableA("GAUGEHOST_CALL_LIMIT", text, sizeof text);
  if (length == 0 || length >= sizeof text) return host::kDefaultCallLimitSeconds;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  return *end == 0 && value >= 1 && value <= 3600 ? static_cast<unsigned>(value)
                                                   : host::kDefaultCallLimitSeconds;
}

/// One argument as the C runtime of the worker splits its command line back into argv.
std::string quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

/// What the reader thread learnt; guarded by `lock`.
struct Watch {
  CRITICAL_SECTION lock;
  HANDLE activity = nullptr;  // set on every message
  HANDLE channel = nullptr;
  bool exited = false;
  int exitStatus = 0;
  bool crashed = false;
  uint32_t crashCode = 0, crashAddress = 0;
  bool crashInModule = false;
  std::string malformed;  // the first message that was not one, "" when none
  std::vector<std::string> replies;
};

/// Takes one message; false when it is malformed or does not fit what came before.
bool take(Watch& w, const std::string& line) {
  using Kind = host::WorkerMessage::Kind;
  const auto message = host::parseWorkerMessage(line);
  if (!message || w.exited) return false;
  switch (message->kind) {
    case Kind::Reply:
      w.replies.push_back(message->text);
      return true;
    case Kind::Exit:
      w.exited = true;
      w.exitStatus = message->status;
      return true;
    case Kind::Crash:
      w.crashed = true;
      w.crashCode = message->code;
      w.crashAddress = message->address;
      w.crashInModule = message->inModule;
      return true;
  }
  return false;
}

DWORD WINAPI readChannel(void* context) {
  Watch& w = *static_cast<Watch*>(context);
  std::string pending;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(w.channel, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    pending.append(buffer, got);
    EnterCriticalSection(&w.lock);
    size_t start = 0;
    for (size_t end; w.malformed.empty() && (end = pending.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string line = pending.substr(start, end - start);
      if (line.size() > host::kLongestMessage || !take(w, line)) w.malformed = line.substr(0, 60);
    }
    pending.erase(0, start);
    if (pending.size() > host::kLongestMessage && w.malformed.empty()) w.malformed = pending.substr(0, 60);
    LeaveCriticalSection(&w.lock);
    SetEvent(w.activity);
  }
  EnterCriticalSection(&w.lock);
  if (!pending.empty() && w.malformed.empty()) w.malformed = pending.substr(0, 60);
  LeaveCriticalSection(&w.lock);
  SetEvent(w.activity);
  return 0;
}

HANDLE inheritable(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

/// The worker never starts a debugger: Wine's is switched off for it.
void noDebugger() {
  char value[1024] = {};
  const DWORD length = GetEnvironmentVariableA("WINEDLLOVERRIDES", value, sizeof value);
  std::string overrides = length > 0 && length < sizeof value ? value : "";
  if (overrides.find("winedbg.exe=d") != std::string::npos) return;
  overrides += std::string(overrides.empty() ? "" : ";") + "winedbg.exe=d";
  SetEnvironmentVariableA("WINEDLLOVERRIDES", overrides.c_str());
}

/// The worker's board, in a section the worker inherits; zero when made.
struct Board {
  HANDLE section = nullptr;
  host::WorkerBoard* view = nullptr;
  bool make(SECURITY_ATTRIBUTES& inherited) {
    section = CreateFileMappingA(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0,
                                 sizeof(host::WorkerBoard), nullptr);
    if (section)
      view = static_cast<host::WorkerBoard*>(MapViewOfFile(section, FILE_MAP_READ, 0, 0, sizeof(host::WorkerBoard)));
    return view != nullptr;
  }
  ~Board() {
    if (view) UnmapViewOfFile(view);
    if (section) CloseHandle(section);
  }
  /// The module calls running now, as far as the board is to be believed.
  int depth() const { return view->depth < 0 ? 0 : view->depth; }
  /// The innermost running call, or the latest when none runs (or the running one is nested
  /// too deep to be named).
  host::BoardCall current() const {
    const int d = depth();
    return readBoardCall(d > 0 && d <= host::WorkerBoard::kNamedCalls ? view->calls[d - 1] : view->latest);
  }
};

/// "FILE: WHAT: " for the line that reports the failure, from the call it happened in.
std::string where(const host::BoardCall& call) {
  if (call.file.empty()) return "gaugehost: ";
  return call.file + ": " + call.what + ": ";
}

}  // namespace

int superviseWorker(const std::vector<std::string>& job, std::vector<std::string>* replies,
                    std::string* failureLine, const std::string& program) {
  const auto failure = [&](const std::string& line) {
    if (!failureLine) return host::failure(line);
    *failureLine = line;
    return 1;
  };
  std::fflush(stdout);
  std::fflush(stderr);
  char exe[MAX_PATH];
  const DWORD exeLength = program.empty() ? GetModuleFileNameA(nullptr, exe, sizeof exe)
                                          : static_cast<DWORD>(program.copy(exe, sizeof exe - 1));
  if (exeLength == 0 || exeLength >= sizeof exe - 1) return failure("gaugehost: cannot find its own program file");
  exe[exeLength] = 0;

  SECURITY_ATTRIBUTES attributes{.nLength = sizeof attributes, .lpSecurityDescriptor = nullptr,
                                 .bInheritHandle = TRUE};
  Board board;
  if (!board.make(attributes))
    return failure("gaugehost: cannot make the worker's board (Windows error " +
                   std::to_string(GetLastError()) + ")");
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &attributes, 0))
    return failure("gaugehost: cannot make the worker's channel (Windows error " +
                   std::to_string(GetLastError()) + ")");
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  const auto handleText = [](HANDLE h) {
    return host::formatHex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)));
  };
  std::string command = quoted(exe) + " " + host::kWorkerFlag + " " + handleText(writeEnd) + " " +
                        handleText(board.section);
  for (const std::string& arg : job) command += " " + quoted(arg);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(STD_INPUT_HANDLE);
  startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = inheritable(STD_ERROR_HANDLE);
  noDebugger();
  PROCESS_INFORMATION process{};
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  const BOOL started = CreateProcessA(exe, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                      nullptr, nullptr, &startup, &process);
  const DWORD startError = GetLastError();
  for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError, writeEnd})
    if (h) CloseHandle(h);
  if (!started) {
    CloseHandle(readEnd);
    return failure("gaugehost: cannot start the worker (Windows error " + std::to_string(startError) + ")");
  }
  // The worker ends with this command, however the command ends: it belongs to a job object
  // that is killed when its last handle, this process's, closes.
  HANDLE group = CreateJobObjectA(nullptr, nullptr);
  if (group) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(group, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    AssignProcessToJobObject(group, process.hProcess);
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);

  Watch w;
  InitializeCriticalSection(&w.lock);
  w.activity = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  w.channel = readEnd;
  HANDLE reader = CreateThread(nullptr, 0, readChannel, &w, 0, nullptr);

  // The board is looked at twenty times in a time limit, so a stuck worker is stopped within
  // a twentieth of the limit after it; it costs the worker nothing.
  const unsigned limit = callLimitSeconds();
  const ULONGLONG limitMs = ULONGLONG{limit} * 1000;
  const DWORD lookMs = static_cast<DWORD>(limitMs / 20);
  ULONGLONG lastProgress = GetTickCount64();
  int32_t stepsSeen = 0;
  bool up = false;  // the worker has made its first step
  std::string stopped;  // why the supervisor stopped the worker, "" when it did not
  while (true) {
    EnterCriticalSection(&w.lock);
    const bool exited = w.exited;
    const bool malformed = !w.malformed.empty();
    LeaveCriticalSection(&w.lock);
    // A worker that says anything else is stopped; the line below names the message.
    if (malformed) {
      TerminateProcess(process.hProcess, 1);
      break;
    }
    const ULONGLONG now = GetTickCount64();
    const int32_t steps = board.view->steps;
    if (steps != stepsSeen) {
      stepsSeen = steps;
      lastProgress = now;
      up = true;
    }
    // Timed: a worker that is up (its first step: Wine's start of a process can take long on
    // a busy machine) and in a module call, or in host code that does not wait on purpose; and
    // a worker that has said it is done, which gets as long to end: its verb's outcome is
    // known, and nothing of the module runs any more.
    const bool timed = exited || (up && (board.depth() > 0 || board.view->waiting <= 0));
    if (timed && now - lastProgress >= limitMs) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
      if (exited) break;
      const host::BoardCall call = board.current();
      if (board.depth() > 0)
        stopped = where(call) + "module code did not return within " + std::to_string(limit) +
                  " seconds; the worker was stopped";
      else
        stopped = (call.file.empty() ? "gaugehost: " : call.file + ": after " + call.what + ": ") +
                  "the worker made no progress for " + std::to_string(limit) +
                  " seconds; it was stopped";
      break;
    }
    HANDLE handles[] = {process.hProcess, w.activity};
    const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, lookMs);
    if (woke == WAIT_OBJECT_0) break;
    if (woke == WAIT_OBJECT_0 + 1) lastProgress = GetTickCount64();
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  // The channel closes with the worker: the reader has every message once it ends.
  WaitForSingleObject(reader, INFINITE);
  CloseHandle(reader);
  CloseHandle(readEnd);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  if (group) CloseHandle(group);
  CloseHandle(w.activity);
  DeleteCriticalSection(&w.lock);

  if (!stopped.empty()) return failure(stopped);
  // The worker has ended: what its board says now is what it last wrote.
  const host::BoardCall call = board.current();
  if (!w.malformed.empty())
    return failure(where(call) + "the worker answered with a malformed reply (\"" + w.malformed + "\")");
  if (w.crashed) {
    const char* name = host::exceptionName(w.crashCode);
    const std::string what = (name ? std::string(name) : "exception " + host::formatHex(w.crashCode, 8)) +
                             " at " + host::formatHex(w.crashAddress, 8);
    return failure(where(call) + (w.crashInModule ? "module code crashed (" : "the host crashed (") +
                   what + ")");
  }
  if (board.depth() > 0 && !w.exited)
    return failure(where(call) + "module code crashed (the worker died without a report, exit status " +
                   host::formatHex(status, 8) + ")");
  if (!w.exited)
    return failure((call.file.empty() ? "gaugehost" : call.file) + ": the worker ended with status " +
                   host::formatHex(status, 8) + " before it finished, outside module code");
  if (replies) *replies = std::move(w.replies);
  return w.exitStatus;
}

}  // namespace host
