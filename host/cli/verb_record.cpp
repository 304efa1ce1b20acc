// gaugehost record PANEL.txt --profile FILE --fps N --out FILE.png|FILE.gif: the panel flying
// a profile, as an animated PNG or GIF, one frame every 1/N seconds of profile time.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "cli/panel_input.h"
#include "cli/record_progress.h"
#include "cli/unread_tokens.h"
#include "cli/verb_options.h"
#include "cli/worker_plan.h"
#include "common/stop_request.h"
#include "drawing/block_zoom.h"
#include "files/animation_output.h"
#include "files/partial_file.h"
#include "files/recording_space.h"
#include "panel/live_panel.h"
#include "files/profile_file.h"

namespace cli {
namespace {

// Flies a profile on a panel and writes each step as one frame of an animation. The plan and the
// verb both parse the arguments and read the profile for themselves, and both count frames with
// frameCount, so the time limit and the recording agree. record opens the panel, checks the
// profile's length, starts the live panel and hands it to recordFrames, whose loop sets the state,
// runs a frame, adds it to the output and checks the room left. The file is finished only after a
// loop without fault, stop or failure.
constexpr int kLargestFps = 100;
/// The longest recording, in seconds of profile time, unless --max-seconds says otherwise.
constexpr int kDefaultMaxSeconds = 600;
// At the largest rate this gives 86400 x 100 + 1 = 8640001 frames, well inside an int.
constexpr int kLargestMaxSeconds = 86400;

struct Options : Arguments {
  std::string profile;
  // 0 marks --fps as not given: wholeNumber never returns less than 1, so parse can tell the two
  // apart.
  int fps = 0;
  int maxSeconds = kDefaultMaxSeconds;
  int zoom = host::kLeastZoom;
  bool spaceCheck = true;  // --no-space-check: false
};

host::Result<Options> parse(const std::vector<std::string>& args) {
  Options options;
  const auto own = [&](const std::string& arg, size_t& i) -> host::Result<OptionTaken> {
    if (arg == "--profile") return take(optionValue(args, i), options.profile);
    if (arg == "--fps") return take(wholeNumber(args, i, kLargestFps), options.fps);
    if (arg == "--zoom") return take(zoomOption(args, i), options.zoom);
    if (arg == "--max-seconds") return take(wholeNumber(args, i, kLargestMaxSeconds), options.maxSeconds);
    // The one option here without a value, so i stays where it is. An argument that is none of the
    // five goes back as No to the shared options.
    if (arg != "--no-space-check") return OptionTaken::No;
    options.spaceCheck = false;
    return OptionTaken::Yes;
  };
  const host::Result<void> read = readArguments(args, {.input = "panel file", .settings = true, .out = true, .panel = true}, options, own);
  if (!read) return read.failure();
  if (options.profile.empty()) return host::fail("--profile FILE is needed");
  if (options.fps == 0) return host::fail("--fps N is needed");
  if (options.out.empty()) return host::fail("--out FILE.png is needed");
  return options;
}

/// The profile fits the recording's limit: it ends within --max-seconds.
bool withinLimit(const host::Profile& profile, const Options& options) {
  // A profile of exactly the limit still passes: 600 seconds with the default of 600.
  return profile.duration() <= options.maxSeconds;
}

/// Frame k shows the profile at k / fps seconds, up to its last keyframe (within the limit).
int frameCount(const host::Profile& profile, int fps) {
  // The cast cuts towards zero, and 0.29 x 100 comes out as 28.999999999999996 in a double; the
  // small addition lifts it to 29 before the cut. The 1 is for frame 0: 2 seconds at 10 a second
  // make 21 frames. withinLimit has to hold first, since a much longer profile could overflow the
  // int.
  return static_cast<int>(profile.duration() * fps + 1e-9) + 1;
}

/// The panel's modules, the animation and its frames, a time limit that grows with the frames
/// and the gauges, and the temporary files to remove when the worker does not finish.
host::Result<WorkerPlan> plan(const std::vector<std::string>& args) {
  const host::Result<Options> parsed = parse(args);
  if (!parsed) return parsed.failure();
  const Options& options = *parsed;
  const host::Result<host::Profile> profile = host::readProfile(options.profile);
  std::vector<std::string> modules = panelModuleFiles(options.input, options.panel);
  // A profile that does not read or is over the limit gives 0 frames instead of a failed plan; the
  // verb reads it again and reports the reason. Testing the limit before frameCount also keeps its
  // cast in range.
  const int frames = profile && withinLimit(*profile, options) ? frameCount(*profile, options.fps) : 0;
  // 10 seconds at 30 a second are 301 frames; with 4 modules that makes 305 units and a limit of
  // 311 call limits.
  const unsigned units = static_cast<unsigned>(frames) + static_cast<unsigned>(modules.size());
  return WorkerPlan{.watch = {.moduleFiles = std::move(modules), .overallUnits = units, .stopGraceSeconds = 5},
                    .picture = options.out,
                    .frames = frames,
                    .fps = options.fps,
                    .leftovers = host::animationTemporaries(options.out)};
}

/// `value` seconds as a plain number: "100000", "0.5".
std::string seconds(double value) {
  char text[40];
  // %.15g drops trailing zeros, where std::to_string would print 0.5 as 0.500000.
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

/// The one line for a profile longer than the limit.
std::string overLimitLine(const host::Profile& profile, const Options& options) {
  return options.out + ": cannot record " + options.profile + ": it lasts " + seconds(profile.duration()) +
         " seconds, over the limit of " + std::to_string(options.maxSeconds) +
         " seconds (--max-seconds N sets another)";
}

/// After `frames` frames: at the end of a stretch of frames (recording_space.h), fails when the
/// output's folder has less room than the rest is estimated to take.
host::Result<void> roomForTheRest(const Options& options, host::RecordingSpace& space, int frames,
                                  const host::AnimationOutput& animation) {
  if (!options.spaceCheck) return host::success();
  // Empty except at the end of a stretch, so the folder's free space is asked for only then and
  // not at every frame.
  const std::optional<uint64_t> toCome = space.afterFrame(frames, animation.bytesWritten());
  if (!toCome) return host::success();
  const host::Result<void> room =
      host::checkFreeSpace(options.out, *toCome, "the rest of the recording (estimated from its frames so far)");
  if (room) return room;
  return host::fail(room.reason() + "; --no-space-check records all the same");
}

/// Draws and writes every frame; returns the exit status (a failure's line printed).
int recordFrames(const Options& options, const host::Profile& profile, host::LivePanel& live) {
  const int frames = frameCount(profile, options.fps);
  const std::unique_ptr<host::AnimationOutput> animation = host::animationOutputFor(options.out);
  if (const auto begun = animation->begin(options.out, options.fps, frames); !begun) return failure(begun.reason());
  RecordProgress progress(options.out, frames);
  host::Frame zoomed;  // with --zoom: the frame at that zoom
  host::RecordingSpace space(frames);
  // Faults are looked at before each frame, so one raised by the start ends the loop with no frame
  // drawn. A frame that faults still goes through add, then the loop stops and the test after it
  // returns the failure.
  for (int k = 0; k < frames && live.faults().empty(); ++k) {
    if (host::stopRequested()) {
      animation->abandon();
      // Cleared before the line is printed, here and at the other exits, so that the message does
      // not run into the progress display.
      progress.clear();
      std::fprintf(stderr, "%s: recording stopped on request; nothing written\n", options.out.c_str());
      return host::kStoppedOnRequestStatus;
    }
    // The time comes from k itself, not from a running sum, so rounding does not build up; the
    // cast keeps the division from being a whole-number one. Frame 45 at 30 a second shows the
    // state at 1.5 seconds.
    live.setVariables(host::profileState(profile, static_cast<double>(k) / options.fps));
    live.frame();
    // zoomed is reused from frame to frame; at zoom 1 the live picture goes to add directly.
    if (options.zoom > 1) host::blockZoom(live.picture(), options.zoom, zoomed);
    if (const auto added = animation->add(options.zoom > 1 ? zoomed : live.picture()); !added) {
      progress.clear();
      return failure(added.reason());
    }
    // Follows add, as the estimate sets the bytes written against k + 1 frames done.
    if (const auto room = roomForTheRest(options, space, k + 1, *animation); !room) {
      animation->abandon();
      progress.clear();
      return failure(room.reason());
    }
    progress.show(k + 1);
  }
  progress.clear();
  // Must come before finish: a recording cut short by a fault would otherwise be completed with
  // fewer frames than begin was told.
  if (!live.faults().empty()) return failure(live.faults().front());
  if (const auto finished = animation->finish(); !finished) return failure(finished.reason());
  return 0;
}

VerbStatus record(const std::vector<std::string>& args) {
  const host::Result<Options> parsed = parse(args);
  if (!parsed) return parsed.failure();
  const Options& options = *parsed;
  const host::Result<host::Panel> panel = openVerbPanel(options);
  if (!panel) return failure(panel.reason());
  const host::Result<host::Profile> read = host::readProfile(options.profile);
  if (!read) return failure(read.reason());
  const host::Profile& profile = *read;
  // Refused before the live panel starts, and before recordFrames counts frames, which relies on
  // the limit.
  if (!withinLimit(profile, options)) return failure(overLimitLine(profile, options));
  host::LivePanel live;
  // The gauges start at the profile's state for second 0, the same state frame 0 sets again.
  const host::Result<void> started = live.start(*panel, host::profileState(profile, 0));
  if (!started) return failure(started.reason());
  printPanelWarnings(live);
  warnUnreadTokens(*panel, &profile, live.simulation().tokensRead());
  const int status = recordFrames(options, profile, live);
  // Stops the panel whatever the status, so it has to stand before the early return below.
  live.stop();
  if (status != 0) return status;
  // Reached only by a finished recording. The size is the zoomed one: 400 x 300 at zoom 2 prints
  // 800 x 600.
  std::printf("wrote %s (%d frames of %d x %d pixels, %d a second)\n", options.out.c_str(),
              frameCount(profile, options.fps), live.width() * options.zoom, live.height() * options.zoom,
              options.fps);
  return 0;
}

}  // namespace

const Verb kRecordVerb{
    .name = "record",
    .usage = "PANEL.txt|panel.cfg --profile FILE --fps N --out FILE.png|FILE.gif [--zoom N] [--max-seconds S]"
             " [--no-space-check] [--set T=V]... [--window NN] [--gauges DIR]",
    .summary = "fly a profile on a panel and write it as an animated PNG or GIF",
    .details =
        "--profile FILE     keyframes SECONDS TOKEN=VALUE..., each token linear between the\n"
        "                   keyframes that name it; # starts a comment line\n"
        "--fps N            frames a second of profile time, 1 to 100: frame k shows the profile\n"
        "                   at k/N seconds, up to its last keyframe\n"
        "--out FILE.png     the animation, played over and over: an animated PNG, or a GIF (256\n"
        "  or FILE.gif      colours a frame, by libimagequant and giflib) for a name in .gif;\n"
        "                   written as FILE.part and renamed once whole\n"
        "--zoom N           every pixel of the panel a block of N x N copies, N from 1 to 4, as the\n"
        "                   window zooms (1)\n"
        "--max-seconds S    the longest profile recorded, 1 to 86400 seconds (600); a longer one\n"
        "                   is refused before any frame is drawn\n"
        "--set TOKEN=VALUE   sets a simulation variable for every gauge, after the panel's own\n"
        "--window NN         for a host's panel file (.cfg): the window drawn (00)\n"
        "--gauges DIR        for a host's panel file: the folder its modules are looked for in\n"
        "                    (else SIM/Gauges for SIM/Aircraft/NAME/Panel/panel.cfg, else the\n"
        "                    bench's own modules beside gaugehost.exe)\n"
        "--no-space-check   records without estimating the room the rest will take: a recording\n"
        "                   is otherwise stopped once its output grows faster than its folder\n"
        "                   has room for (checked at frames 16, 32, 64, ...); a full disk still\n"
        "                   fails the write, and nothing is left of the output\n"
        "The panel's gauges start (Install, Initialize) at the panel's settings and the profile's\n"
        "first state; each frame sets the profile's state and runs Update and Draw, as the panel\n"
        "verb draws. Any gauge fault ends the recording with one line and no file. On a terminal\n"
        "stderr shows the frames done and the time left. Ctrl+C (or SIGINT, SIGTERM, SIGHUP)\n"
        "stops it: one line, nothing written, exit status 130.\n",
    .run = record,
    .inWorker = true,
    .plan = plan,
    .timeLimit = "The whole verb has a time limit of (6 + frames + gauges) times the call limit;\n"
                 "an animation that does not read back whole, every frame counted, is a failure.\n",
};

}  // namespace cli
