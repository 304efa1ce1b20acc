// The simulation as far as gauges see it: variables by token, the lever events that move them,
// and the variables the shipped gauges read. Every run of a panel shares one Simulation, so a
// lever event one gauge sends shows on every gauge at its next Update; a lone run (trace,
// render, a test) has one of its own.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "simulation/sim_input.h"

namespace host {

/// Lever positions, the range every lever event is held to.
constexpr double kLeverMin = 0.0;
constexpr double kLeverMax = 16384.0;

/// A lever event a gauge sends (SendEvent) and the token it sets, held to kLeverMin..kLeverMax.
struct LeverEvent {
  uint32_t event;
  uint32_t token;
  const char* name;
};

constexpr LeverEvent kLeverEvents[] = {
    {.event = 65697, .token = 128, .name = "throttle"},
    {.event = 65773, .token = 130, .name = "mixture"},
};

/// The lever that `event` moves; nullptr for an event that moves no variable of this host.
const LeverEvent* leverEvent(uint32_t event);

/// A variable that the shipped gauges read: what it is, in what unit, its default (what every
/// simulation holds until a panel, a profile, a key or a lever event sets it: an engine standing
/// still, cold, levers pulled out, and the RPM scale at which token 135 reads unchanged), and how
/// the live panel's window steps it (one key step, the range the keys hold it to). The README's
/// table of tokens is this one.
struct GaugeVariable {
  uint32_t token;
  const char* name;
  const char* unit;
  double initial;  // the default
  double keyStep;
  double keyLow, keyHigh;
};

/// In the order the window's Tab key goes through them.
constexpr GaugeVariable kGaugeVariables[] = {
    {.token = 135,
     .name = "engine RPM",
     .unit = "revolutions per minute",
     .initial = 0.0,
     .keyStep = 50,
     .keyLow = 0,
     .keyHigh = 3500},
    {.token = 154,
     .name = "RPM gauge scale",
     .unit = "1/65536: the gauge reads token 135 x token 154 / 65536; 65536 reads unscaled",
     .initial = 65536.0,
     .keyStep = 1024,
     .keyLow = 0,
     .keyHigh = 131072},
    {.token = 147,
     .name = "oil temperature",
     .unit = "1/117 degree Celsius",
     .initial = 0.0,
     .keyStep = 117,
     .keyLow = 0,
     .keyHigh = 11700},
    {.token = 148,
     .name = "oil and fuel pressure",
     .unit = "1/250 psi of oil pressure, 1/3000 psi of fuel pressure",
     .initial = 0.0,
     .keyStep = 250,
     .keyLow = 0,
     .keyHigh = 30000},
    {.token = 128,
     .name = "throttle lever",
     .unit = "lever position, 0 (pulled out) to 16384 (pushed in)",
     .initial = 0.0,
     .keyStep = 512,
     .keyLow = kLeverMin,
     .keyHigh = kLeverMax},
    {.token = 130,
     .name = "mixture lever",
     .unit = "lever position, 0 (pulled out) to 16384 (pushed in)",
     .initial = 0.0,
     .keyStep = 512,
     .keyLow = kLeverMin,
     .keyHigh = kLeverMax},
};

/// The row of kGaugeVariables for `token`; nullptr for a token this host has no name for.
constexpr const GaugeVariable* gaugeVariable(uint32_t token) {
  for (const GaugeVariable& known : kGaugeVariables)
    if (known.token == token) return &known;
  return nullptr;
}

/// A set of tokens, in token order.
using TokenSet = std::set<uint32_t>;

/// The variables of one simulation by token. A token never set holds its default: that of
/// kGaugeVariables, 0.0 for any other token.
class Simulation {
 public:
  void setVariable(uint32_t token, double value);
  void setVariables(std::span<const TokenSetting> settings);
  double variable(uint32_t token) const;
  /// A variable as a gauge reads it (an element's variable, InitializeVariable, ReadVariable):
  /// its value, the token noted among tokensRead().
  double readByGauge(uint32_t token);
  /// Every token that a gauge has read from this simulation: what the gauges on it read.
  const TokenSet& tokensRead() const { return tokensRead_; }
  /// The variables set so far, by token.
  const std::map<uint32_t, double>& variables() const { return variables_; }

  /// A lever event: sets the lever's token to `value` held to the lever range. False for an
  /// event that moves no variable.
  bool sendEvent(uint32_t event, int32_t value);

  /// From now on notes what each variable held before it is first set, until takeChanges or
  /// undoChanges.
  void watchChanges();
  /// The variables set since watchChanges that now hold another value than before (one never
  /// set before counts as changed; NaN is the same as NaN), in token order.
  std::vector<TokenSetting> takeChanges();
  /// Gives every variable set since watchChanges back what it held before.
  void undoChanges();

 private:
  struct Before {
    uint32_t token;
    bool wasSet;
    double value;
  };
  void noteBefore(uint32_t token);

  std::map<uint32_t, double> variables_;
  TokenSet tokensRead_;
  bool watching_ = false;
  std::vector<Before> before_;  // while watching: each variable set, as it was before
};

}  // namespace host
