// Reading flight profile files.
#include "files/profile_file.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "files/text_file.h"

namespace host {
namespace {

/// "4.5", "60": a finite number of seconds written plainly (no sign, no exponent needed).
bool seconds(const std::string& text, double& out) {
  // strtod would accept a sign, so it is refused first.
  if (text.empty() || text[0] == '+' || text[0] == '-') return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // The whole text must be used up, so "4.5s" fails at the "s"; isfinite turns away "inf", "nan"
  // and "1e999", which overflows. out is written even on failure.
  return *end == 0 && std::isfinite(out);
}

/// Why a line's first field is not its time. A field that is a setting, or that starts no
/// number at all, is a line not of the keyframe form; a time written wrong is named.
std::string timeFailure(const std::string& field) {
  const auto digit = [&](size_t at) { return at < field.size() && std::isdigit(static_cast<unsigned char>(field[at])); };
  const bool signOrPoint = field[0] == '.' || field[0] == '+' || field[0] == '-';
  // "-3" and "4.5s" count as times written wrong; "abc" and "12=3" do not, the latter because of
  // its "=".
  const bool numberLike = field.find('=') == std::string::npos && (digit(0) || (signOrPoint && digit(1)));
  if (!numberLike) return "expected SECONDS TOKEN=VALUE...";
  return "the time \"" + field + "\" is not a number of seconds from 0 on";
}

}  // namespace

Result<Profile> parseProfile(const std::string& text, const std::string& name) {
  Profile profile;
  profile.name = name;
  const auto read = eachLine(text, name, [&](const std::string& line, int number, const LineFailure& failed) -> Result<void> {
    std::istringstream fields(line);
    std::string field;
    // A "#" starts a comment only at the front of the line's first field; further on it is read as
    // part of a setting.
    if (!(fields >> field) || field[0] == '#') return success();
    Keyframe keyframe;
    keyframe.line = number;
    if (!seconds(field, keyframe.seconds)) return failed(timeFailure(field));
    while (fields >> field) {
      const auto setting = parseTokenSetting(field);
      // A setting of the wrong form is answered with the form of the whole line; other reasons
      // pass on as they are.
      if (!setting)
        return failed(setting.reason() == kTokenSettingForm ? "expected SECONDS TOKEN=VALUE..." : setting.reason());
      if (!std::isfinite(setting->value)) return failed(field + ": the value must be a finite number");
      // A token may be set once in a line; later keyframes may set it again.
      for (const TokenSetting& earlier : keyframe.settings)
        if (earlier.token == setting->token)
          return failed("token " + std::to_string(setting->token) + " set twice");
      keyframe.settings.push_back(*setting);
    }
    if (keyframe.settings.empty()) return failed("expected SECONDS TOKEN=VALUE...");
    // Times must strictly rise, so 4.5 after 4.5 fails. The first keyframe may stand at any time
    // from 0 on.
    if (!profile.keyframes.empty() && !(keyframe.seconds > profile.keyframes.back().seconds)) {
      std::ostringstream why;
      why << "time " << keyframe.seconds << " is not after the keyframe before it ("
          << profile.keyframes.back().seconds << ", line " << profile.keyframes.back().line << ")";
      return failed(why.str());
    }
    profile.keyframes.push_back(std::move(keyframe));
    return success();
  });
  if (!read) return read.failure();
  // Text of only blank lines and comments fails too, so a returned profile has at least one
  // keyframe, and each keyframe at least one setting.
  if (profile.keyframes.empty()) return fail(name + ": no keyframes (expected lines SECONDS TOKEN=VALUE...)");
  return profile;
}

Result<Profile> readProfile(const std::string& path) {
  const Result<std::string> text = readTextFile(path);
  if (!text) return text.failure();
  // Errors from parsing start with this shorter name, not with the path as given.
  return parseProfile(*text, baseName(path));
}

}  // namespace host
