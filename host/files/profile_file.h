// Reading flight profile files (simulation/profile.h has the format).
#pragma once

#include <string>

#include "simulation/profile.h"

namespace host::render {

/// Parses a profile's text; `name` is stored in `profile` and starts every error.
bool parseProfile(const std::string& text, const std::string& name, Profile& profile,
                  std::string& error);
/// Reads and parses the profile file at `path`.
bool readProfile(const std::string& path, Profile& profile, std::string& error);

}  // namespace host::render
