// gaugehost render MODULE.gau [--set TOKEN=VALUE]... [--click X,Y]... --out FILE.png: one
// picture of the gauge as the host draws it, after the clicks.
#include <cstdio>

#include "cli/traced_run.h"
#include "drawing/gauge_picture.h"

namespace cli {
namespace {

// Runs one gauge from start to Kill and writes the picture it shows after the clicks. The plan
// names the module, the units and the picture; the verb parses the same arguments again and gives
// runGauge a function that makes the clicks, runs Update and Draw, takes the picture, runs Kill
// and writes the file. One flag, ok, carries success through the clicks and routines, and a gauge
// fault there ends the run through gaugeFault before the file is written. Options adds the clicks,
// kept in command-line order.
struct Options : Arguments {
  std::vector<gauge::PixelPoint> clicks;
};

/// --click X,Y.
host::Result<gauge::PixelPoint> clickOption(const std::vector<std::string>& args, size_t& i) {
  const host::Result<std::string> text = optionValue(args, i);
  if (!text) return text.failure();
  const auto point = host::parsePoint(*text);
  if (!point) return host::fail("--click expects X,Y, got \"" + *text + "\"");
  return *point;
}

host::Result<Options> parse(const std::vector<std::string>& args) {
  Options options;
  const auto own = [&](const std::string& arg, size_t& i) -> host::Result<OptionTaken> {
    if (arg != "--click") return OptionTaken::No;
    // emplace_back makes a new point for take to fill, so repeated clicks add up. On a bad value
    // the blank point stays in the list, but parse then fails and the options are dropped.
    return take(clickOption(args, i), options.clicks.emplace_back());
  };
  // panel is left at its default of false, so --window and --gauges are unknown options here.
  const host::Result<void> read = readArguments(args, {.input = "module", .settings = true, .out = true}, options, own);
  if (!read) return read.failure();
  if (options.out.empty()) return host::fail("--out FILE.png is needed");
  return options;
}

/// The module, its picture, and a time limit that grows with the clicks.
host::Result<WorkerPlan> plan(const std::vector<std::string>& args) {
  const host::Result<Options> parsed = parse(args);
  if (!parsed) return parsed.failure();
  const Options& options = *parsed;
  // The 1 is for the single module, as check and panel count theirs: 3 clicks make 4 units and a
  // limit of 6 + 4 = 10 call limits, the 7 + clicks of the help text.
  const unsigned units = 1 + static_cast<unsigned>(options.clicks.size());
  return WorkerPlan{.watch = {.moduleFiles = {options.input}, .overallUnits = units},
                    .picture = options.out};
}

VerbStatus render(const std::vector<std::string>& args) {
  const host::Result<Options> parsed = parse(args);
  if (!parsed) return parsed.failure();
  const Options& options = *parsed;
  return runGauge(options, [&](host::GaugeRun& host, bool ok) {
    // With ok false from the start no click is made; a fault during a click ends the loop after
    // that click's host calls are printed.
    for (size_t i = 0; ok && i < options.clicks.size(); ++i) {
      const host::Click click = host.click(options.clicks[i]);
      std::printf("%s\n", click.text().c_str());
      printHostCalls(host);
      ok = !host.fault();
    }
    // The && keeps Update and Draw from running once ok is false.
    ok = ok && traceRoutines(host, {host::Routine::Update, host::Routine::Draw});
    if (!ok) return gaugeFault(host);
    // Has to follow Update, whose values the picture shows, and to come before Kill ends the
    // gauge.
    const host::Result<host::Frame> picture = host::drawGauge(host);
    if (!picture) return failure(picture.reason());
    // Kill runs before the picture is written, so a fault in Kill means writePicture is not
    // reached.
    if (!traceRoutines(host, {host::Routine::Kill})) return gaugeFault(host);
    return writePicture(options.out, *picture);
  });
}

}  // namespace

const Verb kRenderVerb{
    .name = "render",
    .usage = "MODULE.gau [--set TOKEN=VALUE]... [--click X,Y]... --out FILE.png",
    .summary = "draw the gauge as the host does and write it as a PNG picture",
    .details =
        "--set TOKEN=VALUE  sets a simulation variable before the gauge runs (repeatable)\n"
        "--click X,Y        after Initialize, a click at pixel (X,Y) of the background, handed to\n"
        "                   the first child mouse area whose box holds it, with the point made\n"
        "                   relative to the box and the child's mouse flags (repeatable); a\n"
        "                   point outside every child calls nothing. Lever events set their\n"
        "                   token (throttle 65697: 128, mixture 65773: 130), held to 0..16384.\n"
        "--out FILE.png     the picture: the root bitmap's size, transparent where nothing is\n"
        "                   drawn\n"
        "Runs Install, Initialize, the clicks, Update, Draw, draws the values that Update showed,\n"
        "then Kill, printing every host call as trace does. Palette index 0 of every bitmap is\n"
        "not drawn; needles turn about their pivot to the direction their table gives for the\n"
        "value (linear between rows, the rows' clockwise way; held at the end rows beyond them;\n"
        "NaN at the first row); knobs move by value x scale, rounded half away from zero.\n",
    .run = render,
    .inWorker = true,
    .plan = plan,
    .timeLimit = "The whole verb has a time limit of (7 + clicks) times the call limit, which nothing\n"
                 "the worker does extends; a picture that does not read back whole is a failure.\n",
};

}  // namespace cli
