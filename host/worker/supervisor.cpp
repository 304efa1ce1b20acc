// The supervising command's side of worker_message.h, in three steps. Start: the board, the
// channel and the worker process, which ends with this command. Watch: while a reader thread
// takes the worker's messages off the channel (channel_reader.h), the command waits for the
// worker to end, looking at its board and at where its thread runs a few times a second, and
// stops it when its steps stand still past the time limit, when its thread stays in module code
// past it (module_code_watch.h), or when a message is malformed. Verdict: once the worker has ended, one
// line that says what happened, unless the verb itself finished.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/child_process.h"
#include "common/error_words.h"
#include "common/stop_request.h"
#include "common/text_format.h"
#include "common/win32_handle.h"
#include "run/crash_text.h"
#include "worker/board_names.h"
#include "worker/channel_reader.h"
#include "worker/module_code_watch.h"
#include "worker/worker.h"
#include "worker/worker_board.h"
#include "worker/worker_message.h"

namespace host {

unsigned callLimitSeconds() {
  // The process's environment as Windows keeps it, which a caller in this process may have
  // changed since the C runtime copied it.
  char text[32] = {};
  const DWORD length = GetEnvironmentVariableA("GAUGEHOST_CALL_LIMIT", text, sizeof text);
  if (length == 0 || length >= sizeof text) return kDefaultCallLimitSeconds;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  return *end == 0 && value >= 1 && value <= 3600 ? static_cast<unsigned>(value)
                                                   : kDefaultCallLimitSeconds;
}

unsigned overallLimitSeconds(unsigned units, unsigned extraSeconds) {
  const unsigned long long seconds =
      (static_cast<unsigned long long>(kOverallCallLimits) + units) * callLimitSeconds() + extraSeconds;
  return seconds > 0xFFFFFFFFull / 1000 ? 0xFFFFFFFFu / 1000 : static_cast<unsigned>(seconds);
}

namespace {

/// The worker never starts a debugger: Wine's is switched off for it.
void noDebugger() {
  char value[1024] = {};
  const DWORD length = GetEnvironmentVariableA("WINEDLLOVERRIDES", value, sizeof value);
  std::string overrides = length > 0 && length < sizeof value ? value : "";
  if (overrides.find("winedbg.exe=d") != std::string::npos) return;
  overrides += std::string(overrides.empty() ? "" : ";") + "winedbg.exe=d";
  SetEnvironmentVariableA("WINEDLLOVERRIDES", overrides.c_str());
}

struct Unmap {
  void operator()(const WorkerBoard* view) const { UnmapViewOfFile(view); }
};

/// The worker's board, in a section the worker inherits, zero when made; this command's view of
/// it only reads.
struct Board {
  Win32Handle section;
  std::unique_ptr<const WorkerBoard, Unmap> view;
};

/// The worker's channel: the worker inherits the write end, this command keeps the read end.
struct Channel {
  Win32Handle readEnd, writeEnd;
};

/// A worker that runs: its process and its first thread, the job object it ends with, its board
/// and its channel.
struct Worker {
  ChildProcess process;
  Win32Handle thread = {};  // held only to look where it runs (module_code_watch.h)
  Win32Handle group = {};
  Board board;
  std::unique_ptr<ChannelReader> channel = {};
};

// ---------------------------------------------------------------------------------------------
// Start

Result<std::string> workerProgram(const std::string& program) {
  char exe[MAX_PATH];
  const DWORD exeLength = program.empty() ? GetModuleFileNameA(nullptr, exe, sizeof exe)
                                          : static_cast<DWORD>(program.copy(exe, sizeof exe - 1));
  if (exeLength == 0 || exeLength >= sizeof exe - 1) return fail("gaugehost: cannot find its own program file");
  return std::string(exe, exeLength);
}

Result<Board> makeBoard(SECURITY_ATTRIBUTES& inherited) {
  Board board;
  board.section = Win32Handle(CreateFileMappingA(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0,
                                                 sizeof(WorkerBoard), nullptr));
  if (board.section)
    board.view.reset(static_cast<const WorkerBoard*>(
        MapViewOfFile(board.section.get(), FILE_MAP_READ, 0, 0, sizeof(WorkerBoard))));
  if (!board.view)
    return fail("gaugehost: cannot make the worker's board (" + lastErrorWords() + ")");
  return board;
}

Result<Channel> makeChannel(SECURITY_ATTRIBUTES& inherited) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0))
    return fail("gaugehost: cannot make the worker's channel (" + lastErrorWords() + ")");
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  return Channel{.readEnd = Win32Handle(readEnd), .writeEnd = Win32Handle(writeEnd)};
}

/// This process's standard handle `which`, copied for the worker to inherit; empty when there
/// is none.
Win32Handle inheritable(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return {};
  return Win32Handle(copy);
}

/// The worker, held suspended: "PROGRAM --worker CHANNEL BOARD JOB...", with this command's
/// standard handles.
Result<ChildProcess> startWorkerProcess(const std::string& exe, const std::vector<std::string>& job,
                                        const Channel& channel, const Board& board) {
  const auto handleText = [](const Win32Handle& h) {
    return formatHex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h.get())));
  };
  std::vector<std::string> args{exe, kWorkerFlag, handleText(channel.writeEnd), handleText(board.section)};
  args.insert(args.end(), job.begin(), job.end());
  const Win32Handle input = inheritable(STD_INPUT_HANDLE);
  const Win32Handle output = inheritable(STD_OUTPUT_HANDLE);
  const Win32Handle error = inheritable(STD_ERROR_HANDLE);
  noDebugger();
  return startProcess({.args = args,
                       .program = exe,
                       .standardHandles = StandardHandles{input.get(), output.get(), error.get()},
                       .inheritHandles = true,
                       .suspended = true});
}

/// A job object that holds `process` and kills it when its last handle, this process's, closes:
/// the worker ends with this command, however the command ends.
Win32Handle endingWithThisCommand(const ChildProcess& process) {
  Win32Handle group(CreateJobObjectA(nullptr, nullptr));
  if (group) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(group.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    AssignProcessToJobObject(group.get(), process.process.get());
  }
  return group;
}

/// A handle of `thread` that may hold it and read its registers, and nothing more.
Win32Handle lookingHandle(HANDLE thread) {
  HANDLE copy = nullptr;
  if (!thread || !DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy,
                                  THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION,
                                  FALSE, 0))
    return {};
  return Win32Handle(copy);
}

Result<Worker> startWorker(const std::vector<std::string>& job, const std::string& program) {
  const auto exe = workerProgram(program);
  if (!exe) return exe.failure();
  SECURITY_ATTRIBUTES inherited{.nLength = sizeof inherited, .lpSecurityDescriptor = nullptr,
                                .bInheritHandle = TRUE};
  auto board = makeBoard(inherited);
  if (!board) return board.failure();
  auto channel = makeChannel(inherited);
  if (!channel) return channel.failure();
  auto process = startWorkerProcess(*exe, job, *channel, *board);
  channel->writeEnd.close();
  if (!process) return fail("gaugehost: cannot start the worker (" + process.reason() + ")");
  Worker worker{.process = std::move(*process), .board = std::move(*board)};
  worker.group = endingWithThisCommand(worker.process);
  worker.thread = lookingHandle(worker.process.thread.get());
  worker.process.resume();
  worker.channel = std::make_unique<ChannelReader>(std::move(channel->readEnd));
  return worker;
}

// ---------------------------------------------------------------------------------------------
// Watch

/// "FILE: WHAT: " for the line that reports the failure, from the call it happened in, as far
/// as the command knows its names.
std::string where(const BoardCall& call) {
  if (call.file.empty()) return "gaugehost: ";
  return call.file + ": " + (call.what.empty() ? "" : call.what + ": ");
}

/// The call the board names now, by the names the command knows.
BoardCall boardCall(const WorkerBoard& board, const KnownModuleFiles& files) {
  return knownCall(currentCall(board), files);
}

/// Why a worker that made no progress for `limit` seconds was stopped, from its board.
std::string noProgressLine(const WorkerBoard& board, const KnownModuleFiles& files, unsigned limit) {
  const BoardCall call = boardCall(board, files);
  if (runningCalls(board) > 0)
    return where(call) + "module code did not return within " + std::to_string(limit) +
           " seconds; the worker was stopped";
  const std::string after = call.what.empty() ? where(call) : call.file + ": after " + call.what + ": ";
  return (call.file.empty() ? "gaugehost: " : after) + "the worker made no progress for " +
         std::to_string(limit) + " seconds; it was stopped";
}

/// Why a worker whose thread stayed in module code for `limit` seconds was stopped: the file the
/// command found the thread in, and the call from the board only when the board names that file.
std::string moduleCodeLine(const WorkerBoard& board, const KnownModuleFiles& files,
                           const std::string& file, unsigned limit) {
  BoardCall call = boardCall(board, files);
  if (!file.empty() && call.file != file) call = {.file = file, .what = ""};
  return where(call) + "module code did not return within " + std::to_string(limit) +
         " seconds; the worker was stopped";
}

/// Why a worker still running at the job's overall limit was stopped.
std::string overallLimitLine(const WorkerBoard& board, const KnownModuleFiles& files, unsigned seconds) {
  return where(boardCall(board, files)) + "the job did not finish within its time limit of " +
         std::to_string(seconds) + " seconds; the worker was stopped";
}

/// Why a worker still running kStopGraceSeconds after a stop was asked for was stopped; the
/// stop was the user's, so no module is named.
std::string stopLine() {
  return "gaugehost: stopped on request (Ctrl+C or a signal); the worker did not end within " +
         std::to_string(kStopGraceSeconds) + " seconds and was stopped";
}

/// Waits for the worker to end, or stops it: when it says anything but its messages, when its
/// steps stand still for the time limit, when its thread is in module code at every look for the
/// time limit, at the overall limit, and when a stop asked for (stop_request.h) has not ended it
/// within kStopGraceSeconds. Fails with the line that says why it was stopped; ends when the
/// worker has ended.
Result<void> watchWorker(Worker& worker, const WorkerWatch& watch, const KnownModuleFiles& files) {
  // The board is looked at twenty times in a time limit, so a stuck worker is stopped within
  // a twentieth of the limit after it; it costs the worker nothing.
  const unsigned limit = callLimitSeconds();
  const ULONGLONG limitMs = ULONGLONG{limit} * 1000;
  const DWORD lookMs = static_cast<DWORD>(limitMs / 20);
  const WorkerBoard& board = *worker.board.view;
  const HANDLE process = worker.process.process.get();
  const ULONGLONG started = GetTickCount64();
  ULONGLONG lastProgress = started;
  int32_t stepsSeen = 0;
  bool up = false;  // the worker has said it is up, or made its first step
  ModuleCodeWatch code(process, std::move(worker.thread), files);
  ULONGLONG nextLook = ~ULONGLONG{0};  // none before the worker is up: no module code runs then
  const auto stop = [process](const std::string& line) -> Result<void> {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    return fail(line);
  };
  const HANDLE stopRequest = stopRequestEvent();
  ULONGLONG stopAsked = 0;  // when a stop was first seen; 0: not yet
  bool saidExit = false;
  while (true) {
    // A worker that says anything else, or more replies than the command keeps, is stopped; the
    // verdict names what it said.
    if (worker.channel->malformed() || worker.channel->flooded()) {
      TerminateProcess(process, 1);
      break;
    }
    const ULONGLONG now = GetTickCount64();
    // Read before the steps, as the worker writes them after (worker_side.cpp): a call that has
    // begun, or a wait that has ended, is seen with its step, however long the look below takes.
    const bool inCall = runningCalls(board) > 0;
    const bool waitsOnPurpose = board.waiting > 0;
    const int32_t steps = board.steps;
    // Progress is a step on the board, and the two messages that start a time of their own: the
    // up message, from which the worker is timed, and the exit message, after which it gets a
    // time limit to end. Nothing else the worker says counts: module code that loops writing
    // well-formed replies is a module call that has not returned, and the thread look alone
    // misses it, finding it in the system's WriteFile as often as in its own code. Crediting no
    // reply asks nothing of Wine and cannot be lied to; the other way, reading the held thread's
    // stack for a return address into a module, would take the host's own pointers to module
    // records for a call, and module code can write its stack as it likes. The host's code
    // sends its replies between steps, quickly, so no sound job needs them to count.
    const bool exited = worker.channel->exited();
    // The up message comes before any module code runs: module code that zeroes the steps
    // cannot keep the worker untimed.
    const bool nowUp = up || steps != stepsSeen || worker.channel->up();
    if (steps != stepsSeen || nowUp != up || exited != saidExit) lastProgress = now;
    // The thread is looked at on a clock of its own, never at the moments the worker writes
    // (those are when its module calls begin), and first half a time limit after it is up, past
    // the entry point and Install: a look that meets module code raising a debug trap leaves
    // the thread waiting on itself for good (module_code_watch.h). Module code that loops from
    // the start is found all the same, half a limit later.
    if (nowUp && !up) nextLook = now + limitMs / 2;
    stepsSeen = steps;
    up = nowUp;
    saidExit = exited;
    if (now >= nextLook) {
      code.look(now);
      nextLook = now + lookMs;
    }
    // Timed: a worker that is up (Wine's start of a process can take long on a busy machine)
    // and in a module call, or in host code that does not wait on purpose; and a worker that has
    // said it is done, which gets as long to end: its verb's outcome is known, and nothing of the
    // module runs any more. A worker that said it is done and does not end is stopped as any
    // other: its exit status is then the command's, not what it said.
    const bool timed = exited || (up && (inCall || !waitsOnPurpose));
    // An untimed stretch is no silence: the clock starts again where timing resumes, so however
    // a look falls against the end of a wait, the wait never counts as standing still.
    if (!timed) lastProgress = now;
    const bool stood = timed && now - lastProgress >= limitMs;
    if (stood && !code.inModuleCode()) return stop(noProgressLine(board, files, limit));
    // Module code found at every look for the limit, whatever the board says; and a worker that
    // stood still where the command finds module code running is in a module call.
    if (stood || code.inModuleCodeMs() >= limitMs)
      return stop(moduleCodeLine(board, files, code.file(), limit));
    // The job's own limit counts from the start, whatever the board says.
    if (watch.overallSeconds > 0 && now - started >= ULONGLONG{watch.overallSeconds} * 1000)
      return stop(overallLimitLine(board, files, watch.overallSeconds));
    // The worker sees the same request and ends in its own words; one that does not is stopped.
    if (stopAsked && now - stopAsked >= ULONGLONG{kStopGraceSeconds} * 1000) return stop(stopLine());
    HANDLE handles[] = {process, worker.channel->activity(), stopRequest};
    const DWORD waitingFor = stopRequest && !stopAsked ? 3 : 2;
    const ULONGLONG untilLook = nextLook > now ? nextLook - now : 0;
    const DWORD wait = static_cast<DWORD>(std::min<ULONGLONG>(lookMs, untilLook)) + 1;
    const DWORD woke = WaitForMultipleObjects(waitingFor, handles, FALSE, wait);
    if (woke == WAIT_OBJECT_0) break;
    if (woke == WAIT_OBJECT_0 + 2) stopAsked = GetTickCount64();
  }
  return success();
}

// ---------------------------------------------------------------------------------------------
// Verdict

/// The crash the worker reported, in the words of run/crash_text.h.
std::string crashText(const ChannelNews& news) {
  char text[200];
  writeCrashText(text, sizeof text, news.crash);
  return text;
}

/// What an ended worker came to, from what it said and, for the call it ended in, what its board
/// says now, which is what it last wrote; `status` is its process's exit status, which the
/// worker's own word must match: an exit message that the process's end belies is no exit.
Result<WorkerOutcome> verdict(ChannelNews news, const WorkerBoard& board, const KnownModuleFiles& files,
                              DWORD status, const WorkerWatch& watch) {
  const BoardCall call = boardCall(board, files);
  if (news.exited && static_cast<DWORD>(news.exitStatus) != status) news.exited = false;
  if (!news.malformed.empty())
    return fail(where(call) + "the worker answered with a malformed reply (\"" + news.malformed + "\")");
  if (news.flooded)
    return fail(where(call) + "the worker answered with more than " + std::to_string(kMostReplies) +
                " reply lines or " + std::to_string(kMostReplyBytes / (1024 * 1024)) +
                " MiB of replies; it was stopped");
  if (news.crashed) return fail(where(call) + crashText(news));
  if (runningCalls(board) > 0 && !news.exited)
    return fail(where(call) + "module code crashed (the worker died without a report, exit status " +
                formatHex(status, 8) + ")");
  if (!news.exited && board.waiting > 0 && !watch.endedWhileWaiting.empty())
    return fail(watch.endedWhileWaiting);
  if (!news.exited)
    return fail((call.file.empty() ? "gaugehost" : call.file) + ": the worker ended with status " +
                formatHex(status, 8) + " before it finished, outside module code");
  return WorkerOutcome{.status = news.exitStatus, .replies = std::move(news.replies)};
}

}  // namespace

Result<WorkerOutcome> runInWorker(const std::vector<std::string>& job, const WorkerWatch& watch,
                                  const std::string& program) {
  std::fflush(stdout);
  std::fflush(stderr);
  const KnownModuleFiles files(watch.moduleFiles);
  auto worker = startWorker(job, program);
  if (!worker) return worker.failure();
  const Result<void> watched = watchWorker(*worker, watch, files);
  const HANDLE process = worker->process.process.get();
  WaitForSingleObject(process, INFINITE);
  // The channel closes with the worker: the reader has every message once it ends.
  ChannelNews news = worker->channel->finish();
  DWORD status = 0;
  GetExitCodeProcess(process, &status);
  if (!watched) return watched.failure();
  return verdict(std::move(news), *worker->board.view, files, status, watch);
}

int superviseWorker(const std::vector<std::string>& job, const WorkerWatch& watch) {
  const Result<WorkerOutcome> outcome = runInWorker(job, watch);
  if (!outcome) return failure(outcome.reason());
  return outcome->status;
}

}  // namespace host
