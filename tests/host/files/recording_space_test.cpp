// The room a recording will take, estimated from its frames as they are written: the estimate
// as a timeline of output sizes, and on the shipped panel flying the shipped profiles, as an
// animated PNG and as a GIF, against the size the recording then has. The figures go to
// stdout for docs/benchmarks.md.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/animation_output.h"
#include "files/partial_file.h"
#include "files/profile_file.h"
#include "files/recording_space.h"
#include "module_folder.h"
#include "panel/live_panel.h"
#include "panel/panel_file.h"
#include "scratch.h"

namespace test_pictures {
namespace {

struct SpaceCase {
  const char* what;
  int total;
  std::vector<std::pair<int, uint64_t>> sizes;  // frames, bytes
  std::vector<std::optional<uint64_t>> toCome;  // after each of them
};

const SpaceCase kSpaceCases[] = {
    {"the first stretch only samples; each later one carries its own rate on", 100,
     {{7, 5000}, {8, 5200}, {9, 5300}, {16, 6000}, {32, 9200}},
     {std::nullopt, std::nullopt, std::nullopt, (6000 - 5200) / 8 * 84, (9200 - 6000) / 16 * 68}},
    {"a stretch in which nothing changed adds nothing", 100, {{8, 5000}, {16, 5000}}, {std::nullopt, 0}},
    {"no estimate once no frame is left to come", 16, {{8, 5000}, {16, 6000}}, {std::nullopt, std::nullopt}},
    {"the last stretch ends short of the end", 40, {{8, 1000}, {16, 1800}, {32, 3400}}, {std::nullopt, 2400, 800}},
};

TEST(RecordingSpace, EstimatesTheRestFromTheLatestStretchOfFrames) {
  for (const SpaceCase& c : kSpaceCases) {
    SCOPED_TRACE(c.what);
    host::RecordingSpace space(c.total);
    std::vector<std::optional<uint64_t>> toCome;
    for (const auto& [frames, bytes] : c.sizes) toCome.push_back(space.afterFrame(frames, bytes));
    EXPECT_EQ(toCome, c.toCome);
  }
}

TEST(RecordingSpace, SizesReadInMegabytesOrGigabytes) {
  EXPECT_EQ(host::sizeText(2847867), "2.8 MB");
  EXPECT_EQ(host::sizeText(44100000), "44.1 MB");
  EXPECT_EQ(host::sizeText(999949999), "999.9 MB");
  EXPECT_EQ(host::sizeText(999950000), "1.0 GB");
  EXPECT_EQ(host::sizeText(1229601700000), "1229.6 GB");
}

/// The shipped preview panel, its modules those of the set under test.
host::Panel previewPanel() {
  host::Result<host::Panel> panel = host::readPanel(std::string(GAUGE_SOURCE_DIR) + "/panels/preview.txt");
  EXPECT_TRUE(panel) << panel.reason();
  if (!panel) return {};
  panel->folder = test_modules::moduleDir();
  for (host::PanelGauge& gauge : panel->gauges) gauge.module = gauge.module.substr(gauge.module.find_last_of('/') + 1);
  return *panel;
}

/// The recording's size, and the largest and smallest estimate of it made on the way.
struct Recorded {
  uint64_t bytes = 0;
  uint64_t most = 0, least = 0;
  int estimates = 0;
};

Recorded record(const std::string& profileName, const std::string& out) {
  const host::Result<host::Profile> profile = host::readProfile(std::string(GAUGE_SOURCE_DIR) + "/panels/" + profileName);
  EXPECT_TRUE(profile) << profile.reason();
  host::LivePanel live;
  const host::Result<void> started = live.start(previewPanel(), host::profileState(*profile, 0));
  EXPECT_TRUE(started) << started.reason();
  constexpr int kFps = 5;
  const int frames = static_cast<int>(profile->duration() * kFps + 1e-9) + 1;
  const std::unique_ptr<host::AnimationOutput> animation = host::animationOutputFor(out);
  EXPECT_TRUE(animation->begin(out, kFps, frames));
  host::RecordingSpace space(frames);
  Recorded recorded;
  for (int k = 0; k < frames; ++k) {
    live.setVariables(host::profileState(*profile, static_cast<double>(k) / kFps));
    live.frame();
    const host::Result<void> added = animation->add(live.picture());
    EXPECT_TRUE(added) << added.reason();
    if (!added) return recorded;
    if (const auto toCome = space.afterFrame(k + 1, animation->bytesWritten())) {
      const uint64_t estimate = animation->bytesWritten() + *toCome;
      recorded.most = std::max(recorded.most, estimate);
      recorded.least = recorded.estimates++ ? std::min(recorded.least, estimate) : estimate;
    }
  }
  const host::Result<void> finished = animation->finish();
  EXPECT_TRUE(finished) << finished.reason();
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExA(out.c_str(), GetFileExInfoStandard, &data)) recorded.bytes = data.nFileSizeLow;
  DeleteFileA(out.c_str());
  return recorded;
}

// Never refusing what fits: every estimate within twice the recording's real size.
TEST(RecordingSpace, OnTheShippedPanelEveryEstimateIsWithinTwiceTheRealSize) {
  _putenv_s("GAUGEHOST_GIF_WRITER", GIF_WRITER_PATH);
  for (const char* profile : {"takeoff.txt", "flight.txt"})
    for (const char* extension : {".png", ".gif"}) {
      SCOPED_TRACE(std::string(profile) + " as " + extension);
      const Recorded r = record(profile, scratchFolder() + "\\space" + extension);
      const double real = static_cast<double>(r.bytes ? r.bytes : 1);
      std::printf("preview.txt flying %s at 5 fps as %s: %s written, %d estimates from %s to %s (%.2f to %.2f of it)\n",
                  profile, extension, host::sizeText(r.bytes).c_str(), r.estimates, host::sizeText(r.least).c_str(),
                  host::sizeText(r.most).c_str(), r.least / real, r.most / real);
      EXPECT_GT(r.estimates, 0);
      EXPECT_LE(r.most, 2 * r.bytes);
    }
}

}  // namespace
}  // namespace test_pictures
