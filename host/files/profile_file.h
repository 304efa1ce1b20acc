// Reading flight profile files (simulation/profile.h has the format).
#pragma once

#include <string>

#include "common/result.h"
#include "simulation/profile.h"

namespace host {

/// Parses a profile's text; `name` is stored in the profile and starts every error.
Result<Profile> parseProfile(const std::string& text, const std::string& name);
/// Reads and parses the profile file at `path`.
Result<Profile> readProfile(const std::string& path);

}  // namespace host
