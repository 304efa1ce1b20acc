// gaugehost sweep MODULE.gau --token T --from A --to B --steps N [--set ...] --out FILE.png: a
// contact sheet of the gauge over a range of one simulation variable.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cli/traced_run.h"
#include "cli/unread_tokens.h"
#include "common/text_format.h"
#include "drawing/contact_sheet.h"
#include "drawing/gauge_picture.h"

namespace cli {
namespace {

// Draws one gauge at evenly spaced values of one simulation variable and writes the pictures as a
// single labelled sheet. Both plan and sweep go through parse, so the time limit and the run rest
// on the same checks of the same arguments. Inside runGauge's callback each step sets the
// variable, traces Update and Draw and collects a picture; the sheet is written only after Kill
// has also succeeded. A routine that fails ends the run through gaugeFault, without a sheet.
constexpr long kMostSteps = 100;

struct Options : Arguments {
  // Token 0 and a range end of 0 are values a user may give, so flags record whether they were
  // given. steps needs none: stepsOption accepts nothing below 1, so 0 means missing.
  bool haveToken = false, haveFrom = false, haveTo = false;
  uint32_t token = 0;
  double from = 0, to = 0;
  long steps = 0;
};

/// The finite number after the option args[i].
host::Result<double> number(const std::vector<std::string>& args, size_t& i) {
  // Bound before optionValue is handed i, so the message below names the option even once i has
  // moved on to its value.
  const std::string& option = args[i];
  const host::Result<std::string> text = optionValue(args, i);
  if (!text) return text.failure();
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  // Empty text needs its own test, because strtod then stops at the terminating null as if all had
  // been read. "12x" stops at the x; "inf", "nan" and an overflowing "1e999" do parse, and
  // isfinite turns them down.
  if (text->empty() || *end != 0 || !std::isfinite(value))
    return host::fail(option + " expects a finite number, got \"" + *text + "\"");
  return value;
}

/// --token T.
host::Result<uint32_t> tokenOption(const std::vector<std::string>& args, size_t& i) {
  const host::Result<std::string> text = optionValue(args, i);
  if (!text) return text.failure();
  // Borrows the TOKEN=VALUE parser of --set by adding a dummy value: "12" is parsed as "12=0", and
  // only the token of the result is used.
  const auto setting = host::parseTokenSetting(*text + "=0");
  if (!setting) return host::fail("--token expects a token number, got \"" + *text + "\"");
  return setting->token;
}

/// --steps N: a count from 1 to kMostSteps.
host::Result<long> stepsOption(const std::vector<std::string>& args, size_t& i) {
  const host::Result<std::string> text = optionValue(args, i);
  if (!text) return text.failure();
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would reject a good count.
  errno = 0;
  const long steps = std::strtol(text->c_str(), &end, 10);
  if (text->empty() || *end != 0 || errno != 0 || steps < 1 || steps > kMostSteps)
    return host::fail("--steps expects a count from 1 to " + std::to_string(kMostSteps) + ", got \"" + *text +
                      "\"");
  return steps;
}

/// The option read, and marked as given.
template <typename T, typename Read>
host::Result<OptionTaken> given(host::Result<Read> read, T& into, bool& have) {
  // Asked before the move below, which may leave read without its value. A failed read leaves the
  // option marked as not given.
  have = read.ok();
  return take(std::move(read), into);
}

/// The options sweep needs, all given: "" or the usage error for the first one missing.
const char* missingOption(const Options& options) {
  // The order of these tests decides which message a user sees when several options are missing.
  if (!options.haveToken) return "--token T is needed";
  if (!options.haveFrom || !options.haveTo) return "--from A and --to B are needed";
  if (options.steps == 0) return "--steps N is needed";
  if (options.out.empty()) return "--out FILE.png is needed";
  return "";
}

host::Result<Options> parse(const std::vector<std::string>& args) {
  Options options;
  // Fills the fields that Options adds to Arguments; answering No leaves an argument that is not
  // sweep's own to readArguments.
  const auto own = [&](const std::string& arg, size_t& i) -> host::Result<OptionTaken> {
    if (arg == "--token") return given(tokenOption(args, i), options.token, options.haveToken);
    if (arg == "--from") return given(number(args, i), options.from, options.haveFrom);
    if (arg == "--to") return given(number(args, i), options.to, options.haveTo);
    if (arg == "--steps") return take(stepsOption(args, i), options.steps);
    return OptionTaken::No;
  };
  const host::Result<void> read = readArguments(args, {.input = "module", .settings = true, .out = true}, options, own);
  if (!read) return read.failure();
  // Tested only after all arguments are read, so the options may come in any order.
  if (const std::string missing = missingOption(options); !missing.empty()) return host::fail(missing);
  return options;
}

/// The module, its sheet, and a time limit that grows with the steps.
host::Result<WorkerPlan> plan(const std::vector<std::string>& args) {
  const host::Result<Options> parsed = parse(args);
  if (!parsed) return parsed.failure();
  const Options& options = *parsed;
  // stepsOption has held the count to 1 to 100, so the cast loses nothing. With --steps 20 the
  // plan asks for 20 units, which the help text counts as 26 call limits.
  const unsigned units = static_cast<unsigned>(options.steps);
  return WorkerPlan{.watch = {.moduleFiles = {options.input}, .overallUnits = units},
                    .picture = options.out};
}

/// A label with six significant digits: "1750", "0.5", "-41".
std::string label(double value) {
  char text[32];
  // Negative zero compares equal to 0 and is replaced by 0.0, so the label reads "0" and not "-0".
  std::snprintf(text, sizeof text, "%.6g", value == 0 ? 0.0 : value);
  return text;
}

VerbStatus sweep(const std::vector<std::string>& args) {
  const host::Result<Options> parsed = parse(args);
  if (!parsed) return parsed.failure();
  const Options& options = *parsed;
  return runGauge(options, [&](host::GaugeRun& host, bool ok) {
    if (ok)
      warnUnreadToken(host.module().fileName(), "--token " + std::to_string(options.token), options.token,
                      host.simulation().tokensRead());
    std::vector<host::SheetCell> cells;
    for (long step = 0; ok && step < options.steps; ++step) {
      // From 0 to 100 in 5 steps, step 2 gives 0 + 100 * 2 / 4 = 50. The arithmetic is in double,
      // so nothing is truncated, and a range that runs downwards works too. A single step takes
      // the from value, since the formula would divide 0 by 0.
      const double value = options.steps == 1 ? options.from
                                              : options.from + (options.to - options.from) *
                                                                   step / (options.steps - 1);
      host.simulation().setVariable(options.token, value);
      std::printf("step %ld: set token %u = %s\n", step + 1, options.token,
                  host::formatDouble(value).c_str());
      // Must follow setVariable and come before drawGauge, as the picture shows the values that
      // this Update produced.
      ok = traceRoutines(host, {host::Routine::Update, host::Routine::Draw});
      if (!ok) break;
      host::Result<host::Frame> picture = host::drawGauge(host);
      if (!picture) return failure(picture.reason());
      cells.push_back({.picture = std::move(*picture), .label = label(value)});
    }
    // Kill is called only when every step went well; after a fault the short circuit skips it and
    // gaugeFault gives the exit status.
    ok = ok && traceRoutines(host, {host::Routine::Kill});
    if (!ok) return gaugeFault(host);
    const std::string title = std::string(host.module().gauge().name) + ": token " +
                              std::to_string(options.token) + " from " + label(options.from) +
                              " to " + label(options.to);
    return writePicture(options.out, host::contactSheet(title, cells));
  });
}

}  // namespace

const Verb kSweepVerb{
    .name = "sweep",
    .usage = "MODULE.gau --token T --from A --to B --steps N [--set TOKEN=VALUE]... --out FILE.png",
    .summary = "draw the gauge at N values of one simulation variable, as a contact sheet",
    .details =
        "--token T          the simulation variable swept\n"
        "--from A --to B    its first and last value; the N values are evenly spaced\n"
        "--steps N          pictures on the sheet, 1 to 100\n"
        "--set TOKEN=VALUE  sets another simulation variable before the gauge runs (repeatable)\n"
        "--out FILE.png     the sheet: the pictures in rows, each labelled with its value\n"
        "Runs Install and Initialize, then for each value sets the token, calls Update and Draw\n"
        "and draws the values that Update showed; Kill at the end. Prints every host call.\n",
    .run = sweep,
    .inWorker = true,
    .plan = plan,
    .timeLimit = "The whole verb has a time limit of (6 + N) times the call limit (N: --steps), which\n"
                 "nothing the worker does extends; a sheet that does not read back whole is a failure.\n",
};

}  // namespace cli
