// The simulation as far as gauges see it: variables by token (0.0 until set), the lever events
// that move them, and the module variables the gauge asks the host to fill.
#include <algorithm>

#include "common/text_format.h"
#include "run/host_services.h"

namespace host {

void GaugeRun::setVariable(uint32_t token, double value) { variables_[token] = value; }

double GaugeRun::variable(uint32_t token) const {
  const auto found = variables_.find(token);
  return found == variables_.end() ? 0.0 : found->second;
}

void GaugeRun::Services::sendEvent(GaugeRun& host, uint32_t event, int32_t value) {
  const double lever = std::clamp(static_cast<double>(value), kLeverMin, kLeverMax);
  if (event == kThrottleEvent) host.setVariable(kThrottleToken, lever);
  if (event == kMixtureEvent) host.setVariable(kMixtureToken, lever);
}

bool GaugeRun::Services::readVariable(GaugeRun& host, gauge::ModuleVariable* variable, const char* service) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(variable);
  if (!host.module_.writable(at, sizeof *variable)) {
    recordFault(host, std::string(service) + ": ModuleVariable " + formatAddress(at) +
                          " does not lie in the module's writable memory");
    return false;
  }
  variable->currentValue = host.variable(variable->token);
  return true;
}

}  // namespace host
