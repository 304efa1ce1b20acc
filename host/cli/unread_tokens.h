// The warnings for settings that no gauge reads: a `set` line of a panel, a key of a profile or
// a --set option naming a token that none of the gauges it is for read (what the gauges read is
// what they asked of the simulation as they started: their elements' variables and the module
// variables they had the host fill). One line on stderr per token and file; the verb goes on.
#pragma once

#include <span>
#include <string>

#include "panel/panel.h"
#include "simulation/profile.h"
#include "simulation/simulation.h"

namespace cli {

/// "panel.txt:9: warning: no gauge of the panel reads token 99999" for each token of the
/// panel's `set` lines and then of the profile's keys (when given) that is not in `read`, at the
/// first line that names it; a token the host has a name for shows it: "token 135 (engine RPM)".
/// A setting of no line, from --set, says so: "panel.cfg: warning: ... token 99999 (--set)".
void warnUnreadTokens(const host::Panel& panel, const host::Profile* profile, const host::TokenSet& read);

/// "k.throttle.gau: warning: --set 135=2400: the gauge does not read token 135 (engine RPM)" for
/// each setting whose token the gauge of `moduleFile` did not read.
void warnUnreadSettings(const std::string& moduleFile, std::span<const host::TokenSetting> settings,
                        const host::TokenSet& read);

/// The same for one option that names a token: "--token 136".
void warnUnreadToken(const std::string& moduleFile, const std::string& option, uint32_t token,
                     const host::TokenSet& read);

}  // namespace cli
