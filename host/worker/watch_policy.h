// How the supervising command watches its worker, as a function of what it sees: every few
// moments the command gathers an Observation (the clock, the board, the channel, the process,
// a stop request) and the policy answers with a Decision: wake me again at a time, end the
// worker and judge what it said, or stop it with a line. The policy reads no clock and no
// environment and calls no system function: its whole behaviour is a table of timelines
// (watch_policy_test.cpp). The supervisor (supervisor.cpp) only gathers and acts.
//
// What it guards against (docs/host-checks-and-worker.md, "The threat model"): module code that
// crashes, loops or stalls is seen on the board, where every module call is written before it
// is made, and in the exit status; module code that writes the board to look busy is ended by
// the job's overall limit, or in a window by its user; module code that writes the board back
// to an earlier state is taken at its word no more: a stall after that is module code's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "worker/worker_board.h"

namespace host {

/// Every time of the watch, in milliseconds, fixed when the command starts.
struct WatchSettings {
  /// How long a module call, or the host's own code between calls, may go without a step on
  /// the board (GAUGEHOST_CALL_LIMIT, read once by the command).
  uint64_t callLimitMs = 10'000;
  /// How often the board is read: a stuck worker is stopped within this much after its limit.
  uint64_t boardLookMs = 500;
  /// The job's whole time, which nothing the worker does extends; 0: none (the live window,
  /// which waits for its user, who can close it).
  uint64_t overallLimitMs = 0;
  /// How long a worker has to end by itself, in its own words, once a stop is asked for, before
  /// it is stopped: for a window 8 s, enough to close and run its gauges' Kill (its end can take
  /// 5 s by its own limits, Wine's 2 for the X server to withdraw the window and the desktop
  /// process's 1 to close and 2 once stopped, and a loaded machine adds to that); for a
  /// recording 5 s, a frame and its files; 0 for a verb that leaves nothing to end.
  uint64_t stopGraceMs = 0;
  /// How long the command waits for an ended worker's process, and then for its channel's last
  /// words, before it goes on without them: the job is ended before, so both come at once.
  uint64_t endingMs = 5'000;

  /// The settings of a job of `units` frames, steps, updates or gauges: a call limit of
  /// `callLimitSeconds`, the board read twenty times in one, and an overall limit of
  /// kOverallCallLimits call limits for the job's start and end and one for each unit (none
  /// when `units` is empty).
  static WatchSettings forJob(unsigned callLimitSeconds, std::optional<unsigned> units);
};

/// The line of a command stopped on request.
inline constexpr const char* kStoppedOnRequestLine = "gaugehost: stopped on request (Ctrl+C or a signal)";

/// Call limits an overall limit grants for a job's start and end, besides one for each unit.
constexpr unsigned kOverallCallLimits = 6;

/// What the command sees of its worker at one moment.
struct Observation {
  uint64_t nowMs = 0;  // a steady clock; the first observation is the worker's start
  // The board, as written by the worker, read after `up` below, in this order: depth and
  // waiting, then steps.
  int32_t steps = 0;
  int32_t depth = 0;
  int32_t waiting = 0;
  BoardCall call = {};  // the innermost running call or the latest, by the names the command knows
  // The channel, as far as read.
  bool up = false;  // the worker said it is up, before any module code ran
  bool exited = false;  // it said its verb is done
  bool malformed = false;  // it said something that is no message (or flooded the channel)
  // The process.
  bool ended = false;
  // A stop was asked for (Ctrl+C, a signal, a window's close).
  bool stopAsked = false;
};

/// What to do next.
struct Decision {
  enum class Kind {
    Wait,  // observe again at wakeAtMs, or as soon as the worker ends or says something
    Judge,  // end the worker if it still runs, and judge what it said and how it ended
    Stop,  // end the worker: `line` says why
  };
  Kind kind = Kind::Wait;
  uint64_t wakeAtMs = 0;
  std::string line = {};
};

class WatchPolicy {
 public:
  explicit WatchPolicy(const WatchSettings& settings) : settings_(settings) {}
  Decision observe(const Observation& seen);

 private:
  /// The line for a worker whose steps stood still for the call limit.
  std::string stoodStillLine(const Observation& seen) const;

  WatchSettings settings_;
  bool started_ = false;
  uint64_t startMs_ = 0;
  uint64_t lastProgressMs_ = 0;  // the latest step, or end of an untimed stretch
  int32_t steps_ = 0;
  bool up_ = false;  // the worker said it is up, or made its first step
  bool saidExit_ = false;
  bool forged_ = false;  // the board went back to an earlier state, which no host code writes
  std::optional<uint64_t> stopAskedMs_ = {};
};

}  // namespace host
