// A worker program for the supervisor's tests: jobs that behave, on the board and the channel,
// as a worker does when module code has damaged it, or as a sound one that waits or works long.
// It runs no module code; "stall.gau" and its calls are names on the board only.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "module_calls.h"
#include "verbs.h"
#include "worker.h"

namespace {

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
  cli::sendReply("done");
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

const cli::Verb kJobs[] = {
    {.name = "stalls-in-call", .usage = "", .summary = "", .details = "", .run = stallsInCall},
    {.name = "stalls-after-call", .usage = "", .summary = "", .details = "", .run = stallsAfterCall},
    {.name = "waits-on-purpose", .usage = "", .summary = "", .details = "", .run = waitsOnPurpose},
    {.name = "stalls-in-call-while-waiting", .usage = "", .summary = "", .details = "", .run = stallsInCallWhileWaiting},
    {.name = "many-short-calls", .usage = "", .summary = "", .details = "", .run = manyShortCalls},
    {.name = "ends-in-call", .usage = "", .summary = "", .details = "", .run = endsInCall},
    {.name = "ends-after-call", .usage = "", .summary = "", .details = "", .run = endsAfterCall},
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<const cli::Verb*> jobs;
  for (const cli::Verb& job : kJobs) jobs.push_back(&job);
  return cli::runAsWorker(argc, argv, jobs);
}
