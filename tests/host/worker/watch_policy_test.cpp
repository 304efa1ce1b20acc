// The watch policy as a table of timelines: what the command sees of its worker at moments in
// milliseconds, and what the policy decides at the last of them (at every earlier one: wait).
// The call limit is 2 s, the board read every 100 ms, a stop given 8 s unless a timeline says
// otherwise; the overall limit is 12 s where a timeline has one. The calls are named as the command knows them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "worker/watch_policy.h"

namespace {

using Kind = host::Decision::Kind;

/// One look at the worker: the board's counts, the call it names, the channel, the process.
struct Moment {
  uint64_t at;
  int32_t steps = 1;
  int32_t depth = 0;
  int32_t waiting = 0;
  const char* file = "stall.gau";
  const char* what = "Install";
  bool up = true;
  bool exited = false;
  bool malformed = false;
  bool ended = false;
  bool stopAsked = false;
};

struct Timeline {
  const char* name;
  std::vector<Moment> moments;
  Kind kind;  // decided at the last moment
  const char* line = "";  // for Stop
  bool overall = false;  // a 12 s overall limit
  std::optional<uint64_t> wakeAt = {};  // for Wait, when given
  uint64_t stopGraceMs = 8000;
};

/// `count` moments from `from`, one every `every` ms, the steps counting up from `firstStep`,
/// each otherwise like `like`.
std::vector<Moment> steady(Moment like, uint64_t from, uint64_t every, int count, int32_t firstStep) {
  std::vector<Moment> moments;
  for (int i = 0; i < count; ++i) {
    like.at = from + every * i;
    like.steps = firstStep + i;
    moments.push_back(like);
  }
  return moments;
}

std::vector<Moment> operator+(std::vector<Moment> a, const std::vector<Moment>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kInCall = "stall.gau: Install: module code did not return within 2 seconds; the worker was stopped";

const Timeline kTimelines[] = {
    // Buggy module code, seen on the board.
    {"stalls in a call", {{.at = 0}, {.at = 100, .steps = 2, .depth = 1}, {.at = 2099, .steps = 2, .depth = 1}, {.at = 2100, .steps = 2, .depth = 1}},
     Kind::Stop, kInCall.c_str()},
    {"stalls in the host's code after a call", {{.at = 0}, {.at = 100, .steps = 3}, {.at = 2100, .steps = 3}}, Kind::Stop,
     "stall.gau: after Install: the worker made no progress for 2 seconds; it was stopped"},
    {"stalls before any call", {{.at = 0, .file = "", .what = ""}, {.at = 2000, .file = "", .what = ""}}, Kind::Stop,
     "gaugehost: the worker made no progress for 2 seconds; it was stopped"},
    {"stalls in a call while the host waits on purpose",
     {{.at = 0, .waiting = 1}, {.at = 100, .steps = 2, .depth = 1, .waiting = 1, .what = "Draw"},
      {.at = 2100, .steps = 2, .depth = 1, .waiting = 1, .what = "Draw"}},
     Kind::Stop, "stall.gau: Draw: module code did not return within 2 seconds; the worker was stopped"},
    // A sound worker: waits on purpose, short calls, a slow start; it is judged once it ends.
    {"waits on purpose for three call limits",
     {{.at = 0}, {.at = 100, .steps = 2, .waiting = 1}, {.at = 6100, .steps = 2, .waiting = 1}, {.at = 6200, .steps = 3},
      {.at = 6300, .steps = 3, .exited = true, .ended = true}},
     Kind::Judge},
    {"a wait is no silence: the clock starts again where it ends",
     {{.at = 0}, {.at = 100, .steps = 2, .waiting = 1}, {.at = 1900, .steps = 2, .waiting = 1}, {.at = 2000, .steps = 3},
      {.at = 3999, .steps = 3}},
     Kind::Wait},
    {"many short calls over twice the limit", steady({.at = 0, .depth = 1}, 0, 100, 41, 1) + std::vector<Moment>{{.at = 4100, .steps = 42}},
     Kind::Wait},
    {"is slow to start: untimed until it is up", {{.at = 0, .steps = 0, .up = false}, {.at = 30000, .steps = 0, .up = false}},
     Kind::Wait},
    {"ends", {{.at = 0}, {.at = 100, .steps = 3, .exited = true, .ended = true}}, Kind::Judge},
    {"ends in a call without a word", {{.at = 0}, {.at = 100, .steps = 2, .depth = 1, .ended = true}}, Kind::Judge},
    {"says what is no message", {{.at = 0}, {.at = 100, .steps = 2, .depth = 1, .malformed = true}}, Kind::Judge},
    {"said it is done and does not end", {{.at = 0}, {.at = 100, .steps = 3, .exited = true}, {.at = 2100, .steps = 3, .exited = true}},
     Kind::Stop, "stall.gau: after Install: the worker made no progress for 2 seconds; it was stopped"},
    // Module code that lies to the board or the channel.
    {"says exit in a call and loops",
     {{.at = 0}, {.at = 100, .steps = 2, .depth = 1}, {.at = 200, .steps = 2, .depth = 1, .exited = true},
      {.at = 2200, .steps = 2, .depth = 1, .exited = true}},
     Kind::Stop, kInCall.c_str()},
    {"forges steps while saying the host waits: the overall limit",
     std::vector<Moment>{{.at = 0}} + steady({.at = 0, .waiting = 1}, 100, 100, 119, 2) + std::vector<Moment>{{.at = 12000, .steps = 200, .waiting = 1}}, Kind::Stop,
     "stall.gau: Install: the job did not finish within its time limit of 12 seconds; the worker was stopped", true},
    {"a forged board still wakes the command at the overall limit",
     std::vector<Moment>{{.at = 0}} + steady({.at = 0, .waiting = 1}, 100, 100, 118, 2) + std::vector<Moment>{{.at = 11950, .steps = 200, .waiting = 1}}, Kind::Wait,
     "", true, 12000},
    {"a sound job past its overall limit", steady({.at = 0, .depth = 1}, 0, 100, 120, 1) + std::vector<Moment>{{.at = 12000, .steps = 500}},
     Kind::Stop, "stall.gau: Install: the job did not finish within its time limit of 12 seconds; the worker was stopped",
     true},
    {"wipes the board after a call: steps go back",
     {{.at = 0}, {.at = 100, .steps = 3}, {.at = 200, .steps = 0, .file = "stall.gau", .what = ""}, {.at = 2200, .steps = 0, .what = ""}},
     Kind::Stop, "stall.gau: module code did not return within 2 seconds; the worker was stopped"},
    {"wipes the board before the command saw a step", {{.at = 0, .steps = 0, .what = ""}, {.at = 2000, .steps = 0, .what = ""}},
     Kind::Stop, "stall.gau: module code did not return within 2 seconds; the worker was stopped"},
    {"writes a depth below zero", {{.at = 0}, {.at = 100, .steps = 3, .depth = -5}, {.at = 2100, .steps = 3, .depth = -5}}, Kind::Stop,
     kInCall.c_str()},
    {"zeroes the steps in a call", {{.at = 0}, {.at = 100, .steps = 0, .depth = 1}, {.at = 2100, .steps = 0, .depth = 1}}, Kind::Stop,
     kInCall.c_str()},
    // A stop asked for: the worker ends in its own words, or is stopped after the grace.
    {"is asked to stop and ends", {{.at = 0}, {.at = 100, .steps = 2, .stopAsked = true}, {.at = 3000, .steps = 9, .exited = true, .ended = true}},
     Kind::Judge},
    {"is asked to stop and does not end",
     std::vector<Moment>{{.at = 0}} + steady({.at = 0, .stopAsked = true}, 1000, 100, 80, 2) + std::vector<Moment>{{.at = 9000, .steps = 90, .stopAsked = true}},
     Kind::Stop,
     "gaugehost: stopped on request (Ctrl+C or a signal); the worker did not end within 8 seconds and was stopped"},
    {"is asked to stop with no grace: stopped at once",
     {{.at = 0}, {.at = 100, .steps = 2, .depth = 1, .stopAsked = true}}, Kind::Stop,
     "gaugehost: stopped on request (Ctrl+C or a signal)", false, {}, 0},
    {"a stop wakes the command at the end of its grace",
     {{.at = 0}, {.at = 1000, .steps = 2, .waiting = 1, .stopAsked = true}, {.at = 8950, .steps = 2, .waiting = 1, .stopAsked = true}},
     Kind::Wait, "", false, 9000},
};

void PrintTo(const Timeline& t, std::ostream* out) { *out << t.name; }

class WatchPolicyTimeline : public testing::TestWithParam<Timeline> {};

TEST_P(WatchPolicyTimeline, WaitsUntilItsLastMomentAndThenDecides) {
  const Timeline& t = GetParam();
  host::WatchSettings settings{.callLimitMs = 2000, .boardLookMs = 100, .overallLimitMs = t.overall ? 12000u : 0u,
                               .stopGraceMs = t.stopGraceMs};
  host::WatchPolicy policy(settings);
  host::Decision decision;
  for (size_t i = 0; i < t.moments.size(); ++i) {
    const Moment& m = t.moments[i];
    decision = policy.observe({.nowMs = m.at,
                               .steps = m.steps,
                               .depth = m.depth,
                               .waiting = m.waiting,
                               .call = {.file = m.file, .what = m.what},
                               .up = m.up,
                               .exited = m.exited,
                               .malformed = m.malformed,
                               .ended = m.ended,
                               .stopAsked = m.stopAsked});
    if (i + 1 < t.moments.size()) {
      ASSERT_EQ(decision.kind, Kind::Wait) << "at " << m.at << " ms: " << decision.line;
      ASSERT_GT(decision.wakeAtMs, m.at);
    }
  }
  EXPECT_EQ(decision.kind, t.kind);
  EXPECT_EQ(decision.line, t.line);
  if (t.wakeAt) EXPECT_EQ(decision.wakeAtMs, *t.wakeAt);
}

INSTANTIATE_TEST_SUITE_P(Timelines, WatchPolicyTimeline, testing::ValuesIn(kTimelines), [](const auto& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
});

TEST(WatchSettings, AJobGetsTheCallLimitAndOneMoreForEachOfItsUnits) {
  const host::WatchSettings record = host::WatchSettings::forJob(3, 10);
  EXPECT_EQ(record.callLimitMs, 3000u);
  EXPECT_EQ(record.boardLookMs, 150u);
  EXPECT_EQ(record.overallLimitMs, (6u + 10u) * 3000u);
  EXPECT_EQ(host::WatchSettings::forJob(3, std::nullopt).overallLimitMs, 0u);
}

}  // namespace
