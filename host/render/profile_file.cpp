// Reading flight profiles and the state they give at a moment.
#include "profile_file.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "text_file.h"

namespace host::render {
namespace {

/// "4.5", "60": a finite number of seconds written plainly (no sign, no exponent needed).
bool seconds(const std::string& text, double& out) {
  // Empty text must go here: strtod would read nothing and leave `end` on the terminator, which
  // would pass as 0.
  if (text.empty() || text[0] == '+' || text[0] == '-') return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // The first test refuses leftovers such as "4.5s"; the second refuses "inf", "nan" and numbers
  // too large for a double.
  return *end == 0 && std::isfinite(out);
}

}  // namespace

bool parseProfile(const std::string& text, const std::string& name, Profile& profile,
                  std::string& error) {
  // Starting afresh drops keyframes from an earlier parse. After a failure the profile still holds
  // those read before the bad line.
  profile = Profile();
  profile.name = name;
  const bool read = eachLine(text, name, error, [&](const std::string& line, int number, const LineFailure& failed) {
    std::istringstream fields(line);
    std::string field;
    // Extraction skips leading blanks, so an indented "#" also starts a comment. A "#" after the
    // time does not: it is parsed as a setting and refused.
    if (!(fields >> field) || field[0] == '#') return true;
    Keyframe keyframe;
    keyframe.line = number;
    if (!seconds(field, keyframe.seconds)) return failed("expected SECONDS TOKEN=VALUE...");
    while (fields >> field) {
      const auto setting = parseTokenSetting(field);
      if (!setting) return failed("expected SECONDS TOKEN=VALUE...");
      // parseTokenSetting lets "inf" and "nan" through, and either would spoil the interpolation
      // in profileState.
      if (!std::isfinite(setting->value)) return failed(field + ": the value must be a finite number");
      // Tokens are compared as numbers, so "135=1 0x87=2" counts as setting one token twice.
      for (const TokenSetting& earlier : keyframe.settings)
        if (earlier.token == setting->token)
          return failed("token " + std::to_string(setting->token) + " set twice");
      keyframe.settings.push_back(*setting);
    }
    if (keyframe.settings.empty()) return failed("expected SECONDS TOKEN=VALUE...");
    // Times must rise strictly, because profileState relies on file order to find the keyframes
    // around a moment.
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
  // Parsing runs only after a successful read, so an unreadable file leaves `profile` untouched.
  return readTextFile(path, text, error) && parseProfile(text, baseName(path), profile, error);
}

std::vector<TokenSetting> profileState(const Profile& profile, double seconds) {
  std::vector<TokenSetting> state;
  profileState(profile, seconds, state);
  return state;
}

void profileState(const Profile& profile, double seconds, std::vector<TokenSetting>& state) {
  // Clearing keeps the vector's storage, so a caller that asks for moment after moment can reuse
  // it.
  state.clear();
  for (const Keyframe& keyframe : profile.keyframes)
    for (const TokenSetting& setting : keyframe.settings) {
      // Each token is worked out once, where it first appears, which also sets its place in the
      // result.
      bool named = false;
      for (const TokenSetting& s : state) named = named || s.token == setting.token;
      if (named) continue;
      // The keyframes that name this token on either side of `seconds`.
      const TokenSetting* before = nullptr;
      const TokenSetting* after = nullptr;
      double t0 = 0, t1 = 0;
      // As times rise, `before` ends as the last naming at or before the moment, and `after` stays
      // the first one later.
      for (const Keyframe& k : profile.keyframes)
        for (const TokenSetting& s : k.settings) {
          if (s.token != setting.token) continue;
          if (k.seconds <= seconds) {
            before = &s;
            t0 = k.seconds;
          } else if (!after) {
            after = &s;
            t1 = k.seconds;
          }
        }
      // The token came from this profile, so at least one side exists, and outside its keyframes
      // the nearest value holds. With 100 at 10 s and 200 at 20 s, 15 s gives 150, 5 s gives 100
      // and 25 s gives 200.
      double value;
      if (!before) value = after->value;
      else if (!after) value = before->value;
      else value = before->value + (after->value - before->value) * ((seconds - t0) / (t1 - t0));
      state.push_back({setting.token, value});
    }
}

}  // namespace host::render
