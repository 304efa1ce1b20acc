// Reading flight profile files.
#include "files/profile_file.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "files/text_file.h"

namespace host {
namespace {

/// "4.5", "60": a finite number of seconds written plainly (no sign, no exponent needed).
bool seconds(const std::string& text, double& out) {
  // strtod accepts a leading sign itself, so it has to be refused before the call.
  if (text.empty() || text[0] == '+' || text[0] == '-') return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // The number must use up the whole field: "4.5s" stops at the "s" and is refused. strtod also
  // reads "inf" and "nan", and turns "1e999" into infinity; the finite test refuses those.
  return *end == 0 && std::isfinite(out);
}

}  // namespace

Result<Profile> parseProfile(const std::string& text, const std::string& name) {
  Profile profile;
  profile.name = name;
  const auto read = eachLine(text, name, [&](const std::string& line, int number, const LineFailure& failed) -> Result<void> {
    std::istringstream fields(line);
    std::string field;
    // Blank lines and comment lines are skipped but still counted, so the line numbers in errors
    // match the file.
    if (!(fields >> field) || field[0] == '#') return success();
    Keyframe keyframe;
    keyframe.line = number;
    if (!seconds(field, keyframe.seconds)) return failed("expected SECONDS TOKEN=VALUE...");
    while (fields >> field) {
      const auto setting = parseTokenSetting(field);
      if (!setting) return failed("expected SECONDS TOKEN=VALUE...");
      if (!std::isfinite(setting->value)) return failed(field + ": the value must be a finite number");
      // Compares with the settings already taken from this line; the same token may appear again
      // in another keyframe.
      for (const TokenSetting& earlier : keyframe.settings)
        if (earlier.token == setting->token)
          return failed("token " + std::to_string(setting->token) + " set twice");
      keyframe.settings.push_back(*setting);
    }
    if (keyframe.settings.empty()) return failed("expected SECONDS TOKEN=VALUE...");
    // Times must strictly rise, so a second keyframe at 2 seconds after one at 2 fails. The first
    // keyframe may have any time that `seconds` accepts.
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
  // Reached when the text is empty or holds nothing but blank and comment lines, which raise no
  // failure of their own.
  if (profile.keyframes.empty()) return fail(name + ": no keyframes (expected lines SECONDS TOKEN=VALUE...)");
  return profile;
}

Result<Profile> readProfile(const std::string& path) {
  const Result<std::string> text = readTextFile(path);
  if (!text) return text.failure();
  return parseProfile(*text, baseName(path));
}

}  // namespace host
