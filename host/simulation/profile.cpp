// The state a flight profile gives at a moment.
#include "simulation/profile.h"

#include <algorithm>

namespace host {

std::vector<TokenSetting> profileState(const Profile& profile, double seconds) {
  std::vector<TokenSetting> state;
  profileState(profile, seconds, state);
  return state;
}

// The state built so far also serves as the list of tokens already done, so each token is worked
// out once, at its first mention.
void profileState(const Profile& profile, double seconds, std::vector<TokenSetting>& state) {
  state.clear();
  for (const Keyframe& keyframe : profile.keyframes)
    for (const TokenSetting& setting : keyframe.settings) {
      bool named = false;
      for (const TokenSetting& s : state) named = named || s.token == setting.token;
      if (named) continue;
      // The keyframes that name this token on either side of `seconds`.
      const TokenSetting* before = nullptr;
      const TokenSetting* after = nullptr;
      double t0 = 0, t1 = 0;
      for (const Keyframe& k : profile.keyframes)
        for (const TokenSetting& s : k.settings) {
          if (s.token != setting.token) continue;
          // Relies on keyframes in time order: before ends as the latest at or before the moment,
          // after stays the first one later.
          if (k.seconds <= seconds) {
            before = &s;
            t0 = k.seconds;
          } else if (!after) {
            after = &s;
            t1 = k.seconds;
          }
        }
      double value;
      // The token came from a keyframe, so one side is set. Between 0 at 0 s and 800 at 4.5 s,
      // 2.25 s gives 400; t1 exceeds t0, so the divisor is not zero.
      if (!before) value = after->value;
      else if (!after) value = before->value;
      else value = before->value + (after->value - before->value) * ((seconds - t0) / (t1 - t0));
      state.push_back({setting.token, value});
    }
}

}  // namespace host
