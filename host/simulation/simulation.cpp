// The variables of a simulation, the lever events, and what a stretch of calls changed.
#include "simulation/simulation.h"

#include <algorithm>

namespace host {

const LeverEvent* leverEvent(uint32_t event) {
  for (const LeverEvent& lever : kLeverEvents)
    if (lever.event == event) return &lever;
  return nullptr;
}

void Simulation::setVariable(uint32_t token, double value) {
  // This has to come before the assignment, since noteBefore reads the old value out of
  // variables_.
  if (watching_) noteBefore(token);
  variables_[token] = value;
}

void Simulation::noteBefore(uint32_t token) {
  // Only the first set since watchChanges is noted; a token set 0, 5, 9 keeps what it held before
  // the 0, so undoChanges goes all the way back.
  for (const Before& noted : before_)
    if (noted.token == token) return;
  const auto found = variables_.find(token);
  const bool wasSet = found != variables_.end();
  // wasSet tells a variable never set from one set to 0.0; without it the 0.0 here is only a
  // filler.
  before_.push_back({.token = token, .wasSet = wasSet, .value = wasSet ? found->second : 0.0});
}

void Simulation::setVariables(std::span<const TokenSetting> settings) {
  for (const TokenSetting& setting : settings) setVariable(setting.token, setting.value);
}

double Simulation::variable(uint32_t token) const {
  const auto found = variables_.find(token);
  if (found != variables_.end()) return found->second;
  const GaugeVariable* known = gaugeVariable(token);
  return known ? known->initial : 0.0;
}

double Simulation::readByGauge(uint32_t token) {
  tokensRead_.insert(token);
  return variable(token);
}

bool Simulation::sendEvent(uint32_t event, int32_t value) {
  const LeverEvent* lever = leverEvent(event);
  if (!lever) return false;
  // Out-of-range values are held, not refused: -5 sets 0 and 20000 sets 16384. Going through
  // setVariable lets a watch note the lever too.
  setVariable(lever->token, std::clamp(static_cast<double>(value), kLeverMin, kLeverMax));
  return true;
}

void Simulation::watchChanges() {
  watching_ = true;
  before_.clear();
}

std::vector<TokenSetting> Simulation::takeChanges() {
  watching_ = false;
  std::sort(before_.begin(), before_.end(),
            [](const Before& a, const Before& b) { return a.token < b.token; });
  std::vector<TokenSetting> changed;
  for (const Before& was : before_) {
    // The lookup finds each noted token, because setVariable assigns right after noting and only
    // undoChanges erases, which then empties the notes.
    const double now = variables_.at(was.token);
    // NaN never equals itself, so two NaNs need the second test. A token first set to its own
    // default still counts as changed, as wasSet is false.
    const bool same = was.wasSet && (was.value == now || (was.value != was.value && now != now));
    if (!same) changed.push_back({was.token, now});
  }
  before_.clear();
  return changed;
}

void Simulation::undoChanges() {
  watching_ = false;
  for (const Before& was : before_) {
    // A variable that was not set is erased rather than given a number, so variable() falls back
    // to its default again and variables() no longer lists it.
    if (was.wasSet)
      variables_[was.token] = was.value;
    else
      variables_.erase(was.token);
  }
  before_.clear();
}

}  // namespace host
