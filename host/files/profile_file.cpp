// Reading flight profile files.
#include "files/profile_file.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "files/text_file.h"

namespace host::render {
namespace {

/// "4.5", "60": a finite number of seconds written plainly (no sign, no exponent needed).
bool seconds(const std::string& text, double& out) {
  if (text.empty() || text[0] == '+' || text[0] == '-') return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return *end == 0 && std::isfinite(out);
}

}  // namespace

bool parseProfile(const std::string& text, const std::string& name, Profile& profile,
                  std::string& error) {
  profile = Profile();
  profile.name = name;
  const bool read = eachLine(text, name, error, [&](const std::string& line, int number, const LineFailure& failed) {
    std::istringstream fields(line);
    std::string field;
    if (!(fields >> field) || field[0] == '#') return true;
    Keyframe keyframe;
    keyframe.line = number;
    if (!seconds(field, keyframe.seconds)) return failed("expected SECONDS TOKEN=VALUE...");
    while (fields >> field) {
      const auto setting = parseTokenSetting(field);
      if (!setting) return failed("expected SECONDS TOKEN=VALUE...");
      if (!std::isfinite(setting->value)) return failed(field + ": the value must be a finite number");
      for (const TokenSetting& earlier : keyframe.settings)
        if (earlier.token == setting->token)
          return failed("token " + std::to_string(setting->token) + " set twice");
      keyframe.settings.push_back(*setting);
    }
    if (keyframe.settings.empty()) return failed("expected SECONDS TOKEN=VALUE...");
    if (!profile.keyframes.empty() && !(keyframe.seconds > profile.keyframes.back().seconds)) {
      std::ostringstream why;
      why << "time " << keyframe.seconds << " is not after the keyframe before it ("
          << profile.keyframes.back().seconds << ", line " << profile.keyframes.back().line << ")";
      return failed(why.str());
    }
    profile.keyframes.push_back(std::move(keyframe));
    return true;
  });
  if (!read) return false;
  if (profile.keyframes.empty()) {
    error = name + ": no keyframes (expected lines SECONDS TOKEN=VALUE...)";
    return false;
  }
  return true;
}

bool readProfile(const std::string& path, Profile& profile, std::string& error) {
  std::string text;
  return readTextFile(path, text, error) && parseProfile(text, baseName(path), profile, error);
}

}  // namespace host::render
