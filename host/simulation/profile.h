// A flight profile: timed keyframes of simulation variables, played by the live panel and by
// the recorder. A profile file holds one (files/profile_file.h):
//
//   # engine start
//   0    135=0 147=2340
//   4.5  135=800
//
// A keyframe line is SECONDS TOKEN=VALUE...: a time in seconds (0 or more, each keyframe later
// than the one before) and one or more settings, a token at most once per line; `#` starts a
// comment line. Each token is linear in time between the keyframes that name it, holds its
// first keyframe's value before it and its last keyframe's value after it; the profile lasts
// until its last keyframe. Errors name the file and the line: "climb.txt:3: expected SECONDS
// TOKEN=VALUE...".
#pragma once

#include <string>
#include <vector>

#include "simulation/sim_input.h"

namespace host {

struct Keyframe {
  double seconds = 0;
  std::vector<TokenSetting> settings;
  int line = 0;
};

struct Profile {
  std::string name;  // the file's name without its folder, for errors
  std::vector<Keyframe> keyframes;  // in time order
  /// The time of the last keyframe.
  double duration() const { return keyframes.empty() ? 0 : keyframes.back().seconds; }
};

/// Every token the profile names, in the order it first names them, at `seconds`.
std::vector<TokenSetting> profileState(const Profile& profile, double seconds);
/// The same into `state`, reusing its storage (a frame loop then allocates nothing).
void profileState(const Profile& profile, double seconds, std::vector<TokenSetting>& state);

}  // namespace host
