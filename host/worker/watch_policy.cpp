// The watch as a function of what the command sees (watch_policy.h).
#include "worker/watch_policy.h"

#include <algorithm>

namespace host {
namespace {

/// "FILE: WHAT: " for the line that reports the failure, from the call it happened in, as far
/// as the command knows its names.
std::string where(const BoardCall& call) {
  if (call.file.empty()) return "gaugehost: ";
  return call.file + ": " + (call.what.empty() ? "" : call.what + ": ");
}

/// A limit in whole seconds, as the lines say it: "1 second", "10 seconds".
std::string seconds(uint64_t ms) {
  const uint64_t whole = ms / 1000;
  return std::to_string(whole) + (whole == 1 ? " second" : " seconds");
}

}  // namespace

WatchSettings WatchSettings::forJob(unsigned callLimitSeconds, std::optional<unsigned> units) {
  WatchSettings settings;
  settings.callLimitMs = uint64_t{callLimitSeconds} * 1000;
  settings.boardLookMs = std::max<uint64_t>(settings.callLimitMs / 20, 1);
  if (units) settings.overallLimitMs = (uint64_t{kOverallCallLimits} + *units) * settings.callLimitMs;
  return settings;
}

std::string WatchPolicy::stoodStillLine(const Observation& seen) const {
  const std::string limit = seconds(settings_.callLimitMs);
  // A board that went back is module code's writing: the call it was made from has not
  // returned, whatever the board says now.
  if (seen.depth > 0 || forged_)
    return where(seen.call) + "module code did not return within " + limit + "; the worker was stopped";
  const BoardCall& call = seen.call;
  const std::string after = call.what.empty() ? where(call) : call.file + ": after " + call.what + ": ";
  return (call.file.empty() ? "gaugehost: " : after) + "the worker made no progress for " + limit +
         "; it was stopped";
}

Decision WatchPolicy::observe(const Observation& seen) {
  const uint64_t now = seen.nowMs;
  if (!started_) {
    started_ = true;
    startMs_ = lastProgressMs_ = now;
  }
  // Its end, or words that are no message: the verdict reads what it said.
  if (seen.ended || seen.malformed) return {.kind = Decision::Kind::Judge};
  // A sound worker only ever adds to its steps, made its first before it said it is up, and
  // never has fewer than no calls or waits.
  if (seen.steps < steps_ || (seen.up && seen.steps == 0) || seen.depth < 0 || seen.waiting < 0) forged_ = true;
  // Progress is a step, and the two messages that start a time of their own: the up message,
  // from which the worker is timed (it comes before any module code runs, so module code that
  // zeroes the steps cannot keep the worker untimed), and the exit message, after which it
  // gets a call limit to end. Replies are no progress: module code that loops writing them is
  // a call that has not returned.
  const bool up = up_ || seen.steps != steps_ || seen.up;
  if (seen.steps != steps_ || up != up_ || seen.exited != saidExit_) lastProgressMs_ = now;
  steps_ = seen.steps;
  up_ = up;
  saidExit_ = seen.exited;
  // Timed: a worker that is up (Wine's start of a process can take long on a busy machine) and
  // in a module call, or in host code that does not wait on purpose; and a worker that has said
  // it is done. An untimed stretch is no silence: the clock starts again where timing resumes.
  const bool timed = seen.exited || (up && (seen.depth > 0 || seen.waiting <= 0));
  if (!timed) lastProgressMs_ = now;
  if (timed && now - lastProgressMs_ >= settings_.callLimitMs)
    return {.kind = Decision::Kind::Stop, .line = stoodStillLine(seen)};
  // The job's own limit counts from the start, whatever the board says.
  if (settings_.overallLimitMs > 0 && now - startMs_ >= settings_.overallLimitMs)
    return {.kind = Decision::Kind::Stop,
            .line = where(seen.call) + "the job did not finish within its time limit of " +
                    seconds(settings_.overallLimitMs) + "; the worker was stopped"};
  // The worker sees the same request and ends in its own words; one that does not is stopped,
  // and no module is named: the stop was the user's.
  if (seen.stopAsked && !stopAskedMs_) stopAskedMs_ = now;
  if (stopAskedMs_ && now - *stopAskedMs_ >= settings_.stopGraceMs)
    return {.kind = Decision::Kind::Stop,
            .line = settings_.stopGraceMs == 0
                        ? std::string(kStoppedOnRequestLine)
                        : kStoppedOnRequestLine + ("; the worker did not end within " +
                                                   seconds(settings_.stopGraceMs) + " and was stopped")};
  uint64_t wake = now + settings_.boardLookMs;
  if (settings_.overallLimitMs > 0) wake = std::min(wake, startMs_ + settings_.overallLimitMs);
  if (stopAskedMs_) wake = std::min(wake, *stopAskedMs_ + settings_.stopGraceMs);
  return {.kind = Decision::Kind::Wait, .wakeAtMs = wake};
}

}  // namespace host
