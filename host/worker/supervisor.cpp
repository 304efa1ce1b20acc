// The supervising command's side of worker_message.h, in three steps. Start: the board, the
// channel and the worker process, in a job object that ends with this command. Watch: while a
// reader thread takes the worker's messages off the channel (channel_reader.h), a short loop
// gathers what the command sees of the worker and does what the watch policy decides
// (watch_policy.h): wait, judge, or stop it with a line. Verdict: the job is ended at once, so
// nothing of the worker's is left to wait for; then, within bounds, its process and its
// channel's last words are taken, and one line says what happened, unless the verb itself
// finished.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/child_process.h"
#include "common/error_words.h"
#include "common/failure.h"
#include "common/stop_request.h"
#include "common/text_format.h"
#include "common/win32_handle.h"
#include "run/crash_text.h"
#include "worker/board_names.h"
#include "worker/channel_reader.h"
#include "worker/worker.h"
#include "worker/worker_board.h"
#include "worker/worker_message.h"

namespace host {

unsigned readCallLimitSeconds() {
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

/// A worker that runs: its process, the job object it ends with, its board and its channel.
struct Worker {
  ChildProcess process;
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
  // Room for what the worker writes while the reader pauses between reads (channel_reader.cpp).
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 64 * 1024))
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

/// The worker, held suspended: "PROGRAM --worker CHANNEL BOARD JOB...". It inherits exactly
/// these handles: the channel's write end, the board, the stop request (stop_request.h), and
/// copies of this command's standard input, output and error; nothing else this process holds.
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
                       .inheritOnly = {channel.writeEnd.get(), board.section.get(), stopRequestEvent(),
                                       input.get(), output.get(), error.get()},
                       .suspended = true});
}

/// A job object that holds `process` and kills it when its last handle, this process's, closes:
/// the worker ends with this command, however the command ends, and so does every process it
/// starts.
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
  worker.process.resume();
  worker.channel = std::make_unique<ChannelReader>(std::move(channel->readEnd));
  return worker;
}

// ---------------------------------------------------------------------------------------------
// Watch

/// What the command sees of the worker now.
Observation observe(const Worker& worker, const KnownModuleFiles& files, bool stopAsked) {
  const WorkerBoard& board = *worker.board.view;
  // The up message before the board, on which the worker made its first step before it sent
  // it; then the counts (depth and waiting, then steps: worker_board.h), then the names.
  const bool up = worker.channel->up();
  const BoardCounts counts = readCounts(board);
  return {.nowMs = GetTickCount64(),
          .steps = counts.steps,
          .depth = counts.depth,
          .waiting = counts.waiting,
          .call = knownCall(currentCall(board), files),
          .up = up,
          .exited = worker.channel->exited(),
          .malformed = worker.channel->malformed() || worker.channel->flooded(),
          .ended = WaitForSingleObject(worker.process.process.get(), 0) == WAIT_OBJECT_0,
          .stopAsked = stopAsked};
}

/// Watches the worker by `policy` until it ends the watch: with the policy's line when it
/// stopped the worker, with success when the worker's own words are to be judged. Decides
/// nothing itself.
Result<void> watchWorker(const Worker& worker, WatchPolicy& policy, const KnownModuleFiles& files) {
  const HANDLE stopRequest = stopRequestEvent();
  bool stopAsked = false;
  while (true) {
    const Observation seen = observe(worker, files, stopAsked);
    const Decision decision = policy.observe(seen);
    if (decision.kind == Decision::Kind::Stop) return fail(decision.line);
    if (decision.kind == Decision::Kind::Judge) return success();
    // Woken early by the worker's end, a message, or a stop asked for (looked for once).
    HANDLE handles[] = {worker.process.process.get(), worker.channel->activity(), stopRequest};
    const DWORD count = stopRequest && !stopAsked ? 3 : 2;
    const DWORD wait = static_cast<DWORD>(decision.wakeAtMs > seen.nowMs ? decision.wakeAtMs - seen.nowMs : 0);
    if (WaitForMultipleObjects(count, handles, FALSE, wait + 1) == WAIT_OBJECT_0 + 2) stopAsked = true;
  }
}

/// Ends the worker and every process it started, if any still runs, and waits for its process
/// within `boundMs`. Returns the worker's exit status: its own when it had ended, 1 when it was
/// ended here.
DWORD endWorker(Worker& worker, uint64_t boundMs) {
  const HANDLE process = worker.process.process.get();
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  if (!worker.group || !TerminateJobObject(worker.group.get(), 1)) TerminateProcess(process, 1);
  if (!ended) WaitForSingleObject(process, static_cast<DWORD>(boundMs));
  DWORD status = 1;
  GetExitCodeProcess(process, &status);
  return status;
}

// ---------------------------------------------------------------------------------------------
// Verdict

/// "FILE: WHAT: " for the line that reports the failure, from the call it happened in, as far
/// as the command knows its names.
std::string where(const BoardCall& call) {
  if (call.file.empty()) return "gaugehost: ";
  return call.file + ": " + (call.what.empty() ? "" : call.what + ": ");
}

/// The crash the worker reported, in the words of run/crash_text.h.
std::string crashText(const ChannelNews& news) {
  char text[200];
  writeCrashText(text, sizeof text, news.crash);
  return text;
}

/// What an ended worker came to, from what it said and, for the call it ended in, what its board
/// says now, which is what it last wrote; `status` is its process's exit status, which the
/// worker's own word must match: an exit message that the process's end belies is no exit.
/// What is no message of the worker's is named by the call that was running when it was
/// written, by the worker's call messages before it, whatever the board says by now.
Result<WorkerOutcome> verdict(ChannelNews news, const WorkerBoard& board, const KnownModuleFiles& files,
                              DWORD status, const WorkerWatch& watch) {
  const BoardCall call = knownCall(currentCall(board), files);
  if (news.malformed)
    return fail(where(knownCall(news.malformedIn, files)) + "the worker answered with a malformed reply (\"" +
                *news.malformed + "\")");
  // The worker's own failure is the first fault of its run, whatever came after it.
  if (!news.failure.empty()) return fail(news.failure);
  if (news.exited && static_cast<DWORD>(news.exitStatus) != status) news.exited = false;
  if (news.flooded)
    return fail(where(call) + "the worker answered with more than " + std::to_string(kMostReplies) +
                " reply lines or " + std::to_string(kMostReplyBytes / (1024 * 1024)) +
                " MiB of replies; it was stopped");
  if (news.crashed) return fail(where(call) + crashText(news));
  if (runningCalls(board) > 0 && !news.exited)
    return fail(where(call) + "module code crashed (the worker died without a report, exit status " +
                formatHex(status, 8) + ")");
  if (!news.exited && readCounts(board).waiting > 0 && !watch.endedWhileWaiting.empty())
    return fail(watch.endedWhileWaiting);
  // A worker that ends without its word, outside module code, after a stop was asked for was
  // ended by the stop (a signal that reached it too): no gauge is to blame.
  if (!news.exited && stopRequested()) return fail(std::string(kStoppedOnRequestLine));
  if (!news.exited)
    return fail((call.file.empty() ? "gaugehost" : call.file) + ": the worker ended with status " +
                formatHex(status, 8) + " before it finished, outside module code");
  return WorkerOutcome{.status = news.exitStatus, .replies = std::move(news.replies)};
}

}  // namespace

Result<WorkerOutcome> runInWorker(const std::vector<std::string>& job, const WorkerWatch& watch,
                                  const WatchSettings& settings, const std::string& program) {
  std::fflush(stdout);
  std::fflush(stderr);
  const KnownModuleFiles files(watch.moduleFiles);
  auto worker = startWorker(job, program);
  if (!worker) return worker.failure();
  WatchPolicy policy(settings);
  const Result<void> watched = watchWorker(*worker, policy, files);
  // The job ends before anything is waited for: no process of the worker's, nor one it handed
  // the channel to, is left to keep the command waiting.
  const DWORD status = endWorker(*worker, settings.endingMs);
  ChannelNews news = worker->channel->finish(settings.endingMs);
  // The worker's own failure, said before the policy stopped it, is the first fault.
  if (!watched && (news.failure.empty() || news.malformed)) return watched.failure();
  return verdict(std::move(news), *worker->board.view, files, status, watch);
}

int superviseWorker(const std::vector<std::string>& job, const WorkerWatch& watch, unsigned callLimitSeconds) {
  WatchSettings settings = WatchSettings::forJob(callLimitSeconds, watch.overallUnits);
  settings.stopGraceMs = uint64_t{watch.stopGraceSeconds} * 1000;
  const Result<WorkerOutcome> outcome = runInWorker(job, watch, settings);
  if (!outcome) {
    failure(outcome.reason());
    return stopRequested() ? kStoppedOnRequestStatus : 1;
  }
  return outcome->status;
}

}  // namespace host
