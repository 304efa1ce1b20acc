// Flight profiles: each malformed profile gives its exact error naming the file and the line;
// the state at and between keyframes is each token's straight line between the keyframes that
// name it; the shipped profile reads.
#include <gtest/gtest.h>

#include "files/profile_file.h"
#include "scratch.h"

namespace test_pictures {
namespace {

// Feeds profile texts to the reader and compares what comes back: the exact error for malformed
// ones, and token values at chosen moments for a good one. The malformed texts and the shipped
// flight go through readProfile and a real file, while the interpolation test hands its text
// straight to parseProfile. Both lead to the same Profile, which profileState then turns into one
// setting per token for a given second.
struct ProfileErrorCase {
  const char* what;
  const char* text;
  // The whole message, with lines counted from 1 and with comment and blank lines included in the
  // count.
  const char* error;
};

const ProfileErrorCase kProfileErrors[] = {
    {"time without settings", "0 135=0\n5\n", "flight.txt:2: expected SECONDS TOKEN=VALUE..."},
    {"time not a number, after a comment and a blank line", "# start\n\nsoon 135=0\n",
     "flight.txt:3: expected SECONDS TOKEN=VALUE..."},
    {"negative time", "-1 135=0\n", "flight.txt:1: the time \"-1\" is not a number of seconds from 0 on"},
    {"time with a unit", "0 135=0\n4.5s 135=800\n",
     "flight.txt:2: the time \"4.5s\" is not a number of seconds from 0 on"},
    {"infinite time", "inf 135=0\n", "flight.txt:1: expected SECONDS TOKEN=VALUE..."},
    {"setting without a value", "0 135=\n", "flight.txt:1: token 135 has no value after \"=\""},
    {"setting not a number", "0 135=fast\n", "flight.txt:1: the value \"fast\" of token 135 is not a number"},
    {"setting with the letter O for a zero", "0 147=0 135=12OO\n",
     "flight.txt:1: the value \"12OO\" of token 135 is not a number (it stops being one at \"OO\")"},
    {"setting whose token is no number", "0 l35=1200\n",
     "flight.txt:1: the token \"l35\" is not a whole number (decimal, or hex after 0x)"},
    {"setting without a token", "0 =5\n", "flight.txt:1: expected SECONDS TOKEN=VALUE..."},
    {"a comment after the settings (comments are whole lines)", "0 135=0 # idle\n",
     "flight.txt:1: expected SECONDS TOKEN=VALUE..."},
    {"a NaN value", "0 135=nan\n", "flight.txt:1: 135=nan: the value must be a finite number"},
    {"an infinite value", "0 135=0\n2 148=-inf\n", "flight.txt:2: 148=-inf: the value must be a finite number"},
    {"a token twice in one line", "0 135=0 154=65536 135=10\n", "flight.txt:1: token 135 set twice"},
    {"time going back", "0 135=0\n10 135=2400\n# later\n4 135=800\n",
     "flight.txt:4: time 4 is not after the keyframe before it (10, line 2)"},
    {"the same time twice", "0 135=0\n2.5 135=1\n2.5 148=0\n",
     "flight.txt:3: time 2.5 is not after the keyframe before it (2.5, line 2)"},
    {"only comments", "# nothing\n\n", "flight.txt: no keyframes (expected lines SECONDS TOKEN=VALUE...)"},
    {"empty file", "", "flight.txt: no keyframes (expected lines SECONDS TOKEN=VALUE...)"},
};

TEST(ProfileFile, MalformedProfilesGiveTheirExactError) {
  for (const ProfileErrorCase& c : kProfileErrors) {
    SCOPED_TRACE(c.what);
    // Every case is written under the name flight.txt, because the expected messages begin with
    // it.
    const host::Result<host::Profile> profile = host::readProfile(writeScratch("flight.txt", c.text));
    EXPECT_FALSE(profile);
    EXPECT_EQ(profile.reason(), c.error);
  }
}

TEST(ProfileFile, UnreadableFileIsNamed) {
  const host::Result<host::Profile> profile = host::readProfile(scratchFolder() + "\\absent.txt");
  EXPECT_FALSE(profile);
  // The reason carries the file's bare name and not the scratch folder that was passed in.
  EXPECT_EQ(profile.reason(), "absent.txt: cannot read: no such file");
}

// 135 named at 0, 10 and 20; 148 only at 4 and 8; 128 only at 10.
constexpr const char* kThreeTokens =
    "# three tokens\n"
    "0    135=0\r\n"
    "4    148=1000\n"
    "8    148=3000\n"
    "10   135=2000 128=16384\n"
    "20   135=1000\n";

// The values expected of the three tokens at one moment, in the order in which profileState
// returns them.
struct StateCase {
  double seconds;
  double rpm, pressure, throttle;  // tokens 135, 148, 128
};

// At 2.5 s token 135 is a quarter of the way from 0 (0 s) to 2000 (10 s), so 500. At 6 s token 148
// is halfway from 1000 (4 s) to 3000 (8 s), so 2000. At 15 s token 135 is halfway down from 2000
// to 1000, so 1500. The keyframes at 4 and 8 s do not name 135 and must not bend its line.
const StateCase kStates[] = {
    {0, 0, 1000, 16384},     // at the first keyframe; 148 and 128 hold their first values
    {2.5, 500, 1000, 16384},  // between keyframes of 135, before 148's first
    {4, 800, 1000, 16384},
    {6, 1200, 2000, 16384},  // halfway along 148
    {8, 1600, 3000, 16384},  // at 148's last keyframe
    {10, 2000, 3000, 16384},  // at a keyframe naming two tokens
    {15, 1500, 3000, 16384},
    {20, 1000, 3000, 16384},  // the last keyframe
    {95, 1000, 3000, 16384},  // after the end every token holds
};

TEST(ProfileFile, StateIsLinearBetweenTheKeyframesThatNameEachToken) {
  const host::Result<host::Profile> parsed = host::parseProfile(kThreeTokens, "three.txt");
  ASSERT_TRUE(parsed) << parsed.reason();
  const host::Profile& profile = *parsed;
  // The duration is the time of the last keyframe, not the sum or the number of the stretches.
  EXPECT_EQ(profile.duration(), 20);
  for (const StateCase& c : kStates) {
    SCOPED_TRACE(c.seconds);
    const auto state = host::profileState(profile, c.seconds);
    ASSERT_EQ(state.size(), 3u);
    // Each token appears once, in the order in which the profile first names it: 148 comes before
    // 128 because its first keyframe is at 4 s and that of 128 at 10 s.
    EXPECT_EQ(state[0].token, 135u);
    EXPECT_EQ(state[1].token, 148u);
    EXPECT_EQ(state[2].token, 128u);
    EXPECT_DOUBLE_EQ(state[0].value, c.rpm);
    EXPECT_DOUBLE_EQ(state[1].value, c.pressure);
    EXPECT_DOUBLE_EQ(state[2].value, c.throttle);
  }
}

TEST(ProfileFile, ShippedFlightReadsAndNamesTheFourGaugesTokens) {
  const host::Result<host::Profile> read = host::readProfile(GAUGE_SOURCE_DIR "/panels/flight.txt");
  ASSERT_TRUE(read) << read.reason();
  const host::Profile& profile = *read;
  // A range and not an exact figure: the flight may be retimed as long as it stays about a minute
  // long.
  EXPECT_GE(profile.duration(), 55);
  EXPECT_LE(profile.duration(), 65);
  std::vector<uint32_t> tokens;
  // Time 0 is enough to list every token, since one that is first named later is already present
  // with its first value.
  for (const auto& s : host::profileState(profile, 0)) tokens.push_back(s.token);
  EXPECT_EQ(tokens, (std::vector<uint32_t>{135, 154, 147, 148, 128, 130}));
}

}  // namespace
}  // namespace test_pictures
