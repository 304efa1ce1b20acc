// The shipped flight profiles keep the tachometer below its red bar: the bar is found in the
// built module's dial bitmap, turned into the RPM at which the needle covers it (the needle's
// own table, as this host points it), and every shipped profile is flown in steps of 1/100 s.
// Only a stretch that a comment above it calls an over-speed may pass the bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "dial_marks.h"
#include "drawing/needle_direction.h"
#include "files/profile_file.h"
#include "indexed_image.h"
#include "module/image.h"
#include "module_folder.h"
#include "panel/panel_file.h"
#include "simulation/simulation.h"

// After dial_marks.h, which names a variable `near`: <windows.h> makes that word a macro.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace test_pictures {
namespace {

constexpr uint32_t kRpm = 135;
constexpr uint32_t kRpmScale = 154;
constexpr double kDialTop = 3500;  // the gauge shows at most this

/// The angle from `a` to `b` in (-π, π].
double turn(double a, double b) {
  double d = std::remainder(b - a, 2 * std::numbers::pi);
  return d <= -std::numbers::pi ? d + 2 * std::numbers::pi : d;
}

/// The RPM at which the tachometer's needle points at the red bar on its dial.
double redBarRpm() {
  const auto loaded = host::Module::load(test_modules::modulePath("VELK_TORVANE_RPM.gau"));
  EXPECT_TRUE(loaded) << loaded.reason();
  if (!loaded) return 0;
  const host::Module& module = **loaded;
  const auto& needle = *reinterpret_cast<const gauge::NeedleElement*>(module.elements()[1]);
  test_image::IndexedImage dial;
  std::string error;
  EXPECT_TRUE(test_image::decodeBitmapResource(module.bitmap(255), dial, error)) << error;
  // The scale's ring of marks, in the red of its bands.
  const dial_marks::MarkLook look = {.colours = {dial_marks::Colour::Red}, .innerRadius = 88, .outerRadius = 124,
                                     .fromDegrees = -45, .toDegrees = 225, .annulusInner = 98, .annulusOuter = 103};
  const gauge::PixelPoint pivot = needle.header.position;
  const dial_marks::Dial found(dial, {double(pivot.x), double(pivot.y)}, look);
  EXPECT_EQ(found.marks().size(), 1u) << "the dial has one red bar";
  if (found.marks().size() != 1) return 0;
  const double bar = found.marks().front().degrees * std::numbers::pi / 180;
  // The needle turns one way from 0 to the top of the dial: halve the range to the bar.
  double low = 0, high = kDialTop;
  const bool rising = turn(bar, host::needleDirection(needle, high)) > 0;
  for (int i = 0; i < 60; ++i) {
    const double middle = (low + high) / 2;
    (turn(bar, host::needleDirection(needle, middle)) > 0) == rising ? high = middle : low = middle;
  }
  return low;
}

/// The shipped profile files: the *.txt files of panels/ and profiles/ that are no panel files.
/// A file that reads as neither fails the test with the profile reader's reason: a shipped
/// profile that no longer parses is never left out unseen.
std::vector<std::string> shippedProfiles() {
  std::vector<std::string> found;
  for (const char* folder : {"/panels/", "/profiles/"}) {
    const std::string where = std::string(GAUGE_SOURCE_DIR) + folder;
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA((where + "*.txt").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      const std::string path = where + entry.cFileName;
      const host::Result<host::Profile> profile = host::readProfile(path);
      if (profile)
        found.push_back(path);
      else if (!host::readPanel(path))
        ADD_FAILURE() << path << " reads as no panel, and as a profile: " << profile.reason();
    } while (FindNextFileA(search, &entry));
    FindClose(search);
  }
  std::sort(found.begin(), found.end());
  return found;
}

/// For each line of the file, the comment lines that stand above it since the last keyframe
/// before them: what the stretch that line belongs to says of itself.
std::vector<std::string> stretchComments(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> byLine{""};  // lines count from 1
  std::string comment;
  bool inComment = false;
  for (std::string line; std::getline(file, line);) {
    const size_t first = line.find_first_not_of(" \t\r");
    const bool isComment = first != std::string::npos && line[first] == '#';
    if (isComment) {
      if (!inComment) comment.clear();
      comment += line + "\n";
    }
    if (first != std::string::npos) inComment = isComment;
    byLine.push_back(comment);
  }
  return byLine;
}

double stateOf(const std::vector<host::TokenSetting>& state, uint32_t token) {
  for (const host::TokenSetting& setting : state)
    if (setting.token == token) return setting.value;
  return host::Simulation().variable(token);
}

TEST(ShippedProfiles, TheRedBarIsFoundWhereTheDialPrintsItNearTheScales2330) {
  const double red = redBarRpm();
  EXPECT_GT(red, 2300);
  EXPECT_LT(red, 2350);
}

TEST(ShippedProfiles, StayBelowTheTachometersRedBarOutsideAStretchThatSaysItIsAnOverSpeed) {
  const double red = redBarRpm();
  const std::vector<std::string> profiles = shippedProfiles();
  EXPECT_GE(profiles.size(), 2u) << "panels/flight.txt and panels/takeoff.txt at least";
  for (const std::string& path : profiles) {
    SCOPED_TRACE(path);
    const host::Profile profile = *host::readProfile(path);
    const std::vector<std::string> comments = stretchComments(path);
    const auto overSpeed = [&](const host::Keyframe& keyframe) {
      return comments.at(keyframe.line).find("over-speed") != std::string::npos;
    };
    double highest = 0;
    for (int step = 0; step <= profile.duration() * 100; ++step) {
      const double seconds = step / 100.0;
      const std::vector<host::TokenSetting> state = host::profileState(profile, seconds);
      const double shown = std::min(stateOf(state, kRpm) * stateOf(state, kRpmScale) / 65536, kDialTop);
      // The keyframe that this moment heads for (or stands on), and the one before it.
      const auto next = std::find_if(profile.keyframes.begin(), profile.keyframes.end(),
                                     [&](const host::Keyframe& k) { return k.seconds >= seconds - 1e-9; });
      const bool allowed = overSpeed(*next) || (next != profile.keyframes.begin() && overSpeed(*(next - 1)));
      if (!allowed) highest = std::max(highest, shown);
      EXPECT_TRUE(allowed || shown < red) << "at " << seconds << " s the needle shows " << shown
                                          << " RPM, past the red bar at " << red;
      if (!allowed && shown >= red) break;
    }
    EXPECT_LT(highest, red);
  }
}

}  // namespace
}  // namespace test_pictures
