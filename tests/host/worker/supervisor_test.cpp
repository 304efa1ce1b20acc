// The supervising command's side: a worker that stops making progress is stopped, in a module
// call or in the host's own code after one, and the line names the call; a worker that waits
// on purpose, or makes many short calls over more than the limit, is left to finish, but a
// module call that stalls while the host waits on purpose is stopped all the same; a worker
// that ends without its exit message is reported as such, and so is one that writes anything but
// its messages on the channel (a line without its mark, whatever it says), stopped at once and
// named by the call that wrote it. A worker whose module code lies (forges steps on the board,
// says it exited in the worker's own words, overwrites the names) is judged by what the command
// sees: its overall time limit, the exit status the system gives, and the file names it handed
// the worker; zeroed steps do not hide it, since it said it was up before any module code ran.
// The worker's replies are no progress, and a worker that sends more than the command keeps is
// stopped.
// Arguments reach the worker as they were given. The watch's decisions are the policy's, whose
// own table is watch_policy_test.cpp: these cases are the supervisor acting on them with a real
// worker process, one or more of each kind of line.
// The worker is a program of jobs that behave that way (supervised/stalling_worker.cpp), beside
// this test.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "worker/worker.h"

namespace {

std::string stallingWorker() {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string path(self, length);
  return path.substr(0, path.find_last_of("\\/") + 1) + "stalling_worker.exe";
}

struct Case {
  const char* job;
  int status;
  const char* failure;  // the one line, "" when none
  unsigned overallSeconds = 30;  // the job's overall time limit
};

const Case kCases[] = {
    {"stalls-in-call", 1, "stall.gau: Install: module code did not return within 2 seconds; the worker was stopped"},
    {"stalls-after-call", 1, "stall.gau: after Install: the worker made no progress for 2 seconds; it was stopped"},
    {"waits-on-purpose", 0, ""},
    {"stalls-in-call-while-waiting", 1,
     "stall.gau: Draw: module code did not return within 2 seconds; the worker was stopped"},
    {"many-short-calls", 3, ""},
    {"ends-in-call", 1,
     "stall.gau: Draw: module code crashed (the worker died without a report, exit status 0x00000009)"},
    {"ends-after-call", 1,
     "stall.gau: the worker ended with status 0x00000007 before it finished, outside module code"},
    {"says-hello-in-call", 1, "stall.gau: Update: the worker answered with a malformed reply (\"hello\")"},
    {"says-too-much", 1,
     "stall.gau: Draw: the worker answered with a malformed reply (\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\")"},
    {"replies-after-exit", 1, "stall.gau: Install: the worker answered with a malformed reply (\"exit 0\")"},
    {"ends-mid-message", 1, "stall.gau: Kill: the worker answered with a malformed reply (\"reply unfinished\")"},
    // Module code that lies to the supervisor: on the board, and on the channel in the worker's
    // own words, its mark copied.
    {"forges-progress", 1,
     "stall.gau: Install: the job did not finish within its time limit of 4 seconds; the worker was stopped", 4},
    {"says-exit-and-loops", 1, "stall.gau: Install: module code did not return within 2 seconds; the worker was stopped"},
    {"says-exit-and-ends", 1,
     "stall.gau: the worker ended with status 0x00000005 before it finished, outside module code"},
    {"overwrites-names", 1, "stall.gau: module code did not return within 2 seconds; the worker was stopped"},
    // Zeroed steps do not make a worker look as if it had not started: it said it was up.
    {"wipes-board", 1, "stall.gau: module code did not return within 2 seconds; the worker was stopped"},
    {"zeroes-steps-in-call", 1, "stall.gau: Install: module code did not return within 2 seconds; the worker was stopped"},
    {"says-up-again", 1, "stall.gau: Install: the worker answered with a malformed reply (\"up\")"},
    // What module code writes on the channel is named by the call that wrote it, however many
    // calls the worker has made by the time the command reads it, and quoted as written.
    {"says-exit-in-call-then-fails", 1, "stall.gau: Install: the worker answered with a malformed reply (\"exit 0\")"},
    {"says-exit-in-call-then-calls-on", 1,
     "stall.gau: Install: the worker answered with a malformed reply (\"exit 0\")"},
    {"says-hello-back-in-outer-call", 1, "stall.gau: Update: the worker answered with a malformed reply (\"hello\")"},
    // The worker's own failure goes through the channel, and is the run's one line: what
    // follows it (a stall here) is its consequence.
    {"fails-then-stalls", 1, "stall.gau: Install: it failed"},
    // Replies are no progress: a call that loops writing them is timed as any other. A sound job
    // that replies at every step is left to finish, with every reply.
    {"replies-in-short-calls", 4, ""},
    {"replies-in-call", 1, "stall.gau: Install: module code did not return within 2 seconds; the worker was stopped"},
    {"replies-outside-calls", 1, "stall.gau: after Install: the worker made no progress for 2 seconds; it was stopped"},
    // What the command keeps of the replies is bounded, in lines and in bytes.
    {"floods-lines", 1,
     "stall.gau: Update: the worker answered with more than 65536 reply lines or 16 MiB of replies; it was stopped"},
    {"floods-bytes", 1,
     "stall.gau: Update: the worker answered with more than 65536 reply lines or 16 MiB of replies; it was stopped"},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.job; }

class Supervisor : public testing::TestWithParam<Case> {};

TEST_P(Supervisor, StopsAWorkerOnlyWhenItMakesNoProgressAndNamesTheCall) {
  const Case& c = GetParam();
  // The stalling worker reads the limit to pace itself.
  SetEnvironmentVariableA("GAUGEHOST_CALL_LIMIT", "2");
  host::WatchSettings settings = host::WatchSettings::forJob(2, std::nullopt);
  settings.overallLimitMs = c.overallSeconds * 1000;
  const host::Result<host::WorkerOutcome> outcome =
      host::runInWorker({c.job}, {.moduleFiles = {"C:\\modules\\stall.gau"}}, settings, stallingWorker());
  EXPECT_EQ(outcome ? outcome->status : 1, c.status);
  EXPECT_EQ(outcome.reason(), c.failure);
  if (c.status == 3) EXPECT_EQ(outcome->replies, std::vector<std::string>{"done"});
  if (c.status == 4) EXPECT_EQ(outcome->replies.size(), 4000u);
}

INSTANTIATE_TEST_SUITE_P(Jobs, Supervisor, testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.job;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
});

TEST(Supervisor, ArgumentsReachTheWorkerUnchanged) {
  const std::vector<std::string> args = {
      "plain",
      "",
      "two words",
      "  spaces around  ",
      R"(say "hi")",
      R"(")",
      R"(C:\dir\file)",
      R"(C:\Program Files\)",
      R"(a\"b)",
      R"(\\")",
      R"(\\ \\)",
      "--worker",
  };
  std::vector<std::string> job{"echoes-arguments"};
  job.insert(job.end(), args.begin(), args.end());
  const host::Result<host::WorkerOutcome> outcome = host::runInWorker(job, {}, host::WatchSettings::forJob(2, 0), stallingWorker());
  ASSERT_TRUE(outcome) << outcome.reason();
  EXPECT_EQ(outcome->status, 0);
  EXPECT_EQ(outcome->replies, args);
}

}  // namespace
