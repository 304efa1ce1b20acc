// A worker program for the supervisor's tests: jobs that behave, on the board and the channel,
// as a worker does when module code has damaged it, or as a sound one that waits, works long or
// hands its arguments back. It runs no module code; "stall.gau" and its calls are names on the
// board only.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/module_calls.h"
#include "worker/worker.h"
#include "worker/worker_board.h"
#include "worker/worker_message.h"

namespace {

/// The channel to the supervisor, as module code that writes to it finds it.
HANDLE channel = nullptr;

/// The board, as module code that writes to it finds it.
host::WorkerBoard* board = nullptr;

/// Writes `text` on the channel as it is, bypassing the worker's own messages, as module code
/// does: a line of it is no message of the worker's unless it copies the worker's mark.
void say(const std::string& text) {
  DWORD written = 0;
  WriteFile(channel, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

/// `message` with the worker's mark, as module code that copies it writes it.
std::string marked(const std::string& message) { return host::kWorkerMark + message; }

/// The supervisor's time limit in milliseconds, as the test set it.
DWORD limitMs() {
  char text[16] = {};
  GetEnvironmentVariableA("GAUGEHOST_CALL_LIMIT", text, sizeof text);
  return static_cast<DWORD>(std::atoi(text)) * 1000;
}

void call(const char* what) { host::enteringModuleCode("stall.gau", what); }
void back() { host::leftModuleCode(); }

int stallsInCall(const std::vector<std::string>&) {
  call("Install");
  Sleep(INFINITE);
  return 0;
}

int stallsAfterCall(const std::vector<std::string>&) {
  call("Install");
  back();
  Sleep(INFINITE);
  return 0;
}

int waitsOnPurpose(const std::vector<std::string>&) {
  call("Install");
  back();
  {
    const host::WaitingOutsideModuleCode waiting;
    Sleep(3 * limitMs());
  }
  call("Kill");
  back();
  return 0;
}

int stallsInCallWhileWaiting(const std::vector<std::string>&) {
  const host::WaitingOutsideModuleCode waiting;
  call("Draw");
  Sleep(INFINITE);
  return 0;
}

int manyShortCalls(const std::vector<std::string>&) {
  // Twice the limit in all, never a twentieth of it without a step.
  for (int i = 0; i < 40; ++i) {
    call("Update");
    back();
    Sleep(limitMs() / 20);
  }
  host::sendReply("done");
  return 3;
}

int endsInCall(const std::vector<std::string>&) {
  call("Draw");
  ExitProcess(9);
}

int endsAfterCall(const std::vector<std::string>&) {
  call("Draw");
  back();
  ExitProcess(7);
}

int saysHelloInCall(const std::vector<std::string>&) {
  call("Update");
  say("hello\n");
  Sleep(INFINITE);
  return 0;
}

int saysTooMuch(const std::vector<std::string>&) {
  call("Draw");
  say(std::string(2 * host::kLongestMessage, 'x'));
  Sleep(INFINITE);
  return 0;
}

int repliesAfterExit(const std::vector<std::string>&) {
  call("Install");
  back();
  say("exit 0\nreply late\n");
  Sleep(INFINITE);
  return 0;
}

int endsMidMessage(const std::vector<std::string>&) {
  call("Kill");
  back();
  say("reply unfinished");
  ExitProcess(0);
}

int forgesProgress(const std::vector<std::string>&) {
  call("Install");
  // A module that loops and tells the supervisor it is making steps, in no call and waiting.
  for (;;) {
    board->depth = 0;
    board->waiting = 1;
    board->steps = board->steps + 1;
    Sleep(10);
  }
}

int saysExitAndLoops(const std::vector<std::string>&) {
  call("Install");
  say(marked("exit 0\n"));
  Sleep(INFINITE);
  return 0;
}

int saysExitAndEnds(const std::vector<std::string>&) {
  call("Install");
  back();
  say(marked("exit 0\n"));
  ExitProcess(5);
}

int overwritesNames(const std::vector<std::string>&) {
  call("Install");
  host::writeBoardCall(board->calls[0], "k.mixtuxe.gau", "Instxll");
  host::writeBoardCall(board->latest, "fz777-12525-k.mixture.ga", "Install");
  Sleep(INFINITE);
  return 0;
}

int wipesBoard(const std::vector<std::string>&) {
  call("Install");
  back();
  ZeroMemory(board, sizeof *board);
  Sleep(INFINITE);
  return 0;
}

int zeroesStepsInCall(const std::vector<std::string>&) {
  call("Install");
  // Before the supervisor can have seen a step.
  board->steps = 0;
  Sleep(INFINITE);
  return 0;
}

int saysUpAgain(const std::vector<std::string>&) {
  call("Install");
  say("up\n");
  Sleep(INFINITE);
  return 0;
}

int repliesInShortCalls(const std::vector<std::string>&) {
  // Twice the limit in all, a hundred replies at every step.
  for (int i = 0; i < 40; ++i) {
    call("Update");
    back();
    for (int reply = 0; reply < 100; ++reply) host::sendReply("update " + std::to_string(i));
    Sleep(limitMs() / 20);
  }
  return 4;
}

int repliesInCall(const std::vector<std::string>&) {
  call("Install");
  // A module call that loops while the worker replies, a few hundred a second.
  for (;;) {
    host::sendReply("looping");
    Sleep(5);
  }
}

int repliesOutsideCalls(const std::vector<std::string>&) {
  call("Install");
  // The same, having said on the board that the call has returned.
  board->depth = 0;
  for (;;) {
    host::sendReply("looping");
    Sleep(5);
  }
}

/// Steps through calls while writing `lines` replies of its own of `length` bytes of text at
/// each, until the command stops it. Each write stays well under 64 KiB: Wine ends a process whose thread is
/// held (as the command does at every look) in the middle of a larger one.
int floods(size_t lines, size_t length) {
  std::string text;
  for (size_t i = 0; i < lines; ++i) text += marked("reply " + std::string(length, 'r') + "\n");
  for (;;) {
    call("Update");
    say(text);
    back();
  }
}

int floodsLines(const std::vector<std::string>&) { return floods(2000, 1); }
int floodsBytes(const std::vector<std::string>&) { return floods(16, host::kLongestMessage - 7); }

int failsThenStalls(const std::vector<std::string>&) {
  call("Install");
  back();
  host::failure("stall.gau: Install: it failed");
  call("Kill");
  Sleep(INFINITE);
  return 1;
}

int saysExitInCallThenFails(const std::vector<std::string>&) {
  call("Install");
  say("exit 0\n");
  back();
  return host::failure("stall.gau: nothing to draw");
}

/// Calls on, `count` times an Update that has the host make a value callback, and ends well.
int callsOn(int count) {
  for (int i = 0; i < count; ++i) {
    call("Update");
    call("value callback of NeedleElement[1]");
    back();
    back();
  }
  return 0;
}

int saysExitInCallThenCallsOn(const std::vector<std::string>&) {
  call("Install");
  say("exit 0\n");
  back();
  return callsOn(2000);
}

int saysHelloBackInOuterCall(const std::vector<std::string>&) {
  call("Update");
  call("value callback of NeedleElement[1]");
  back();
  // Module code of the Update again, the callback having returned.
  say("hello\n");
  back();
  return callsOn(2000);
}

int echoesArguments(const std::vector<std::string>& args) {
  for (const std::string& arg : args) host::sendReply(arg);
  return 0;
}

struct Job {
  const char* name;
  int (*run)(const std::vector<std::string>& args);
};

const Job kJobs[] = {
    {"stalls-in-call", stallsInCall},
    {"stalls-after-call", stallsAfterCall},
    {"waits-on-purpose", waitsOnPurpose},
    {"stalls-in-call-while-waiting", stallsInCallWhileWaiting},
    {"many-short-calls", manyShortCalls},
    {"ends-in-call", endsInCall},
    {"ends-after-call", endsAfterCall},
    {"says-hello-in-call", saysHelloInCall},
    {"says-too-much", saysTooMuch},
    {"replies-after-exit", repliesAfterExit},
    {"ends-mid-message", endsMidMessage},
    {"replies-in-short-calls", repliesInShortCalls},
    {"replies-in-call", repliesInCall},
    {"replies-outside-calls", repliesOutsideCalls},
    {"floods-lines", floodsLines},
    {"floods-bytes", floodsBytes},
    {"echoes-arguments", echoesArguments},
    {"forges-progress", forgesProgress},
    {"says-exit-and-loops", saysExitAndLoops},
    {"says-exit-and-ends", saysExitAndEnds},
    {"overwrites-names", overwritesNames},
    {"wipes-board", wipesBoard},
    {"zeroes-steps-in-call", zeroesStepsInCall},
    {"says-up-again", saysUpAgain},
    {"fails-then-stalls", failsThenStalls},
    {"says-exit-in-call-then-fails", saysExitInCallThenFails},
    {"says-exit-in-call-then-calls-on", saysExitInCallThenCallsOn},
    {"says-hello-back-in-outer-call", saysHelloBackInOuterCall},
};

}  // namespace

int main(int argc, char** argv) {
  // "--worker CHANNEL BOARD JOB ARGS..."
  if (argc > 2) channel = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(argv[2], nullptr, 16)));
  if (argc > 3) {
    const auto section = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(argv[3], nullptr, 16)));
    board = static_cast<host::WorkerBoard*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, sizeof(host::WorkerBoard)));
  }
  return host::runAsWorker(argc, argv, [](const std::string& name, const std::vector<std::string>& args) {
    for (const Job& job : kJobs)
      if (name == job.name) return job.run(args);
    return 2;
  });
}
