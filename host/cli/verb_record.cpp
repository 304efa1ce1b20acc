// gaugehost record PANEL.txt --profile FILE --fps N --out FILE.png: the panel flying a
// profile, as an animated PNG, one frame every 1/N seconds of profile time.
#include <cstdio>
#include <cstdlib>

#include "cli/unread_tokens.h"
#include "cli/verb_options.h"
#include "cli/worker_plan.h"
#include "drawing/live_panel.h"
#include "files/animation_file.h"
#include "files/panel_file.h"
#include "files/profile_file.h"

namespace cli {
namespace {

constexpr int kLargestFps = 100;

struct Options : Arguments {
  std::string profile;
  int fps = 0;
};

Options parse(const std::vector<std::string>& args) {
  Options options;
  const auto own = [&](const std::string& arg, size_t& i) {
    if (arg == "--profile") {
      options.profile = optionValue(args, i);
    } else if (arg == "--fps") {
      const std::string& text = optionValue(args, i);
      char* end = nullptr;
      const long fps = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != 0 || fps < 1 || fps > kLargestFps)
        throw UsageError{"--fps expects a whole number from 1 to " + std::to_string(kLargestFps) +
                         ", got \"" + text + "\""};
      options.fps = static_cast<int>(fps);
    } else {
      return false;
    }
    return true;
  };
  readArguments(args, {.input = "panel file", .settings = false, .out = true}, options, own);
  if (options.profile.empty()) throw UsageError{"--profile FILE is needed"};
  if (options.fps == 0) throw UsageError{"--fps N is needed"};
  if (options.out.empty()) throw UsageError{"--out FILE.png is needed"};
  return options;
}

/// Frame k shows the profile at k / fps seconds, up to its last keyframe.
int frameCount(const host::Profile& profile, int fps) {
  return static_cast<int>(profile.duration() * fps + 1e-9) + 1;
}

/// The panel's modules, the animation and its frames, and a time limit that grows with the
/// frames and the gauges and leaves apngasm its own.
WorkerPlan plan(const std::vector<std::string>& args) {
  const Options options = parse(args);
  const host::Result<host::Profile> profile = host::readProfile(options.profile);
  std::vector<std::string> modules = panelModuleFiles(options.input);
  const int frames = profile ? frameCount(*profile, options.fps) : 0;
  const unsigned units = static_cast<unsigned>(frames) + static_cast<unsigned>(modules.size());
  return {.watch = {.moduleFiles = std::move(modules),
                    .overallSeconds = host::overallLimitSeconds(units, host::kAssemblyLimitSeconds)},
          .picture = options.out,
          .frames = frames,
          .fps = options.fps};
}

int record(const std::vector<std::string>& args) {
  const Options options = parse(args);
  const host::Result<host::Panel> panel = host::readPanel(options.input);
  if (!panel) return failure(panel.reason());
  const host::Result<host::Profile> read = host::readProfile(options.profile);
  if (!read) return failure(read.reason());
  const host::Profile& profile = *read;
  host::LivePanel live;
  const host::Result<void> started = live.start(*panel, host::profileState(profile, 0));
  if (!started) return failure(started.reason());
  warnUnreadTokens(*panel, &profile, live.simulation().tokensRead());
  host::AnimationWriter animation;
  if (const auto begun = animation.begin(options.out, options.fps); !begun) return failure(begun.reason());
  const int frames = frameCount(profile, options.fps);
  for (int k = 0; k < frames && live.faults().empty(); ++k) {
    live.setVariables(host::profileState(profile, static_cast<double>(k) / options.fps));
    live.frame();
    if (const auto added = animation.add(live.picture()); !added) return failure(added.reason());
  }
  live.stop();
  if (!live.faults().empty()) return failure(live.faults().front());
  if (const auto finished = animation.finish(); !finished) return failure(finished.reason());
  std::printf("wrote %s (%d frames of %d x %d pixels, %d a second)\n", options.out.c_str(), frames,
              live.width(), live.height(), options.fps);
  return 0;
}

}  // namespace

const Verb kRecordVerb{
    .name = "record",
    .usage = "PANEL.txt --profile FILE --fps N --out FILE.png",
    .summary = "fly a profile on a panel and write it as an animated PNG",
    .details =
        "--profile FILE  keyframes SECONDS TOKEN=VALUE..., each token linear between the\n"
        "                keyframes that name it; # starts a comment line\n"
        "--fps N         frames a second of profile time, 1 to 100: frame k shows the profile\n"
        "                at k/N seconds, up to its last keyframe\n"
        "--out FILE.png  the animated PNG (assembled by apngasm), played over and over\n"
        "The panel's gauges start (Install, Initialize) at the panel's settings and the profile's\n"
        "first state; each frame sets the profile's state and runs Update and Draw, as the panel\n"
        "verb draws. Any gauge fault ends the recording with one line and no file.\n",
    .run = record,
    .inWorker = true,
    .plan = plan,
    .timeLimit = "The whole verb has a time limit of (6 + frames + gauges) times the call limit, plus\n"
                 "apngasm's 600 seconds, which nothing the worker does extends; an animation that does\n"
                 "not read back whole, every frame counted, is a failure.\n",
};

}  // namespace cli
