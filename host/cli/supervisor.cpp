// The supervising command's side of worker_protocol.h. A reader thread takes the worker's
// messages off the channel; the command waits for the worker to end, stopping it when one
// module call outlasts the time limit or a message is malformed, and then says in one line what
// happened unless the verb itself finished.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exception_names.h"
#include "text_format.h"
#include "worker.h"
#include "worker_message.h"

namespace cli {
namespace {

unsigned callLimitSeconds() {
  const char* text = std::getenv("GAUGEHOST_CALL_LIMIT");
  if (!text || !*text) return host::kDefaultCallLimitSeconds;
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

struct Call {
  std::string file, what;
};

/// What the reader thread learnt; guarded by `lock`.
struct Watch {
  CRITICAL_SECTION lock;
  HANDLE activity = nullptr;  // set on every message
  HANDLE channel = nullptr;
  std::vector<Call> calls;  // the module calls running now, innermost last
  Call last;  // the latest module call, whether or not it is still running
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
    case Kind::Call:
      w.last = {message->file, message->text};
      w.calls.push_back(w.last);
      return true;
    case Kind::Return:
      if (w.calls.empty()) return false;
      w.calls.pop_back();
      return true;
    case Kind::Reply:
      w.replies.push_back(message->text);
      return true;
    case Kind::Exit:
      if (!w.calls.empty()) return false;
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

/// "FILE: WHAT: " for the line that reports the failure, from the call it happened in.
std::string where(const Call& call) {
  if (call.file.empty()) return "gaugehost: ";
  return call.file + ": " + call.what + ": ";
}

}  // namespace

int superviseWorker(const std::vector<std::string>& job, std::vector<std::string>* replies,
                    std::string* failureLine) {
  const auto failure = [&](const std::string& line) {
    if (!failureLine) return cli::failure(line);
    *failureLine = line;
    return 1;
  };
  std::fflush(stdout);
  std::fflush(stderr);
  char exe[MAX_PATH];
  const DWORD exeLength = GetModuleFileNameA(nullptr, exe, sizeof exe);
  if (exeLength == 0 || exeLength >= sizeof exe) return failure("gaugehost: cannot find its own program file");

  SECURITY_ATTRIBUTES attributes{.nLength = sizeof attributes, .lpSecurityDescriptor = nullptr,
                                 .bInheritHandle = TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &attributes, 0))
    return failure("gaugehost: cannot make the worker's channel (Windows error " +
                   std::to_string(GetLastError()) + ")");
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  std::string command = quoted(exe) + " " + host::kWorkerFlag + " " +
                        host::formatHex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(writeEnd)));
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

  const unsigned limit = callLimitSeconds();
  const ULONGLONG limitMs = ULONGLONG{limit} * 1000;
  ULONGLONG lastActivity = GetTickCount64();
  std::string stopped;  // why the supervisor stopped the worker, "" when it did not
  while (true) {
    EnterCriticalSection(&w.lock);
    const bool inCall = !w.calls.empty();
    // A worker that has said it is done gets as long as a module call to end, then is ended:
    // its verb's outcome is known, and nothing of the module runs any more.
    const bool timed = inCall || w.exited;
    const Call current = inCall ? w.calls.back() : w.last;
    const std::string malformed = w.malformed;
    LeaveCriticalSection(&w.lock);
    if (!malformed.empty()) {
      TerminateProcess(process.hProcess, 1);
      stopped = where(current) + "the worker answered with a malformed reply (\"" + malformed + "\")";
      break;
    }
    const ULONGLONG now = GetTickCount64();
    if (timed && now - lastActivity >= limitMs) {
      TerminateProcess(process.hProcess, 1);
      if (!inCall) break;
      stopped = where(current) + "module code did not return within " + std::to_string(limit) +
                " seconds; the worker was stopped";
      break;
    }
    const DWORD wait = timed ? static_cast<DWORD>(limitMs - (now - lastActivity)) : INFINITE;
    HANDLE handles[] = {process.hProcess, w.activity};
    const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, wait);
    if (woke == WAIT_OBJECT_0) break;
    if (woke == WAIT_OBJECT_0 + 1) lastActivity = GetTickCount64();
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
  if (!w.malformed.empty())
    return failure(where(w.calls.empty() ? w.last : w.calls.back()) +
                   "the worker answered with a malformed reply (\"" + w.malformed + "\")");
  if (w.crashed) {
    const char* name = host::exceptionName(w.crashCode);
    const std::string what = (name ? std::string(name) : "exception " + host::formatHex(w.crashCode, 8)) +
                             " at " + host::formatHex(w.crashAddress, 8);
    const Call call = w.calls.empty() ? w.last : w.calls.back();
    return failure(where(call) + (w.crashInModule ? "module code crashed (" : "the host crashed (") +
                   what + ")");
  }
  if (!w.calls.empty())
    return failure(where(w.calls.back()) + "module code crashed (the worker died without a report, exit status " +
                   host::formatHex(status, 8) + ")");
  if (!w.exited)
    return failure((w.last.file.empty() ? "gaugehost" : w.last.file) + ": the worker ended with status " +
                   host::formatHex(status, 8) + " before it finished, outside module code");
  if (replies) *replies = std::move(w.replies);
  return w.exitStatus;
}

}  // namespace cli
