// The verbs' shared command line.
#include "cli/verb_options.h"

#include <cstdlib>

#include "drawing/block_zoom.h"

namespace cli {

// Turns a verb's arguments into its options, failing with the first usage error met. readArguments
// walks the arguments and offers each to the verb's own reader first, then to readShared. The
// readers share the index i by reference: it starts on the option, and optionValue leaves it on
// the value, so the loop's own step lands on the next argument.
host::Result<std::string> optionValue(const std::vector<std::string>& args, size_t& i) {
  if (i + 1 >= args.size()) return host::fail(args[i] + " needs a value");
  return args[++i];
}

host::Result<host::TokenSetting> setOption(const std::string& text) {
  const auto setting = host::parseTokenSetting(text);
  // A text that is not TOKEN=VALUE at all gets the message with the form; any other refusal keeps
  // the parser's own reason after the text.
  if (!setting && setting.reason() == host::kTokenSettingForm)
    return host::fail("--set expects TOKEN=VALUE, got \"" + text + "\"");
  if (!setting) return host::fail("--set " + text + ": " + setting.reason());
  return *setting;
}

host::Result<int> wholeNumber(const std::vector<std::string>& args, size_t& i, int largest) {
  // Held before optionValue moves i: args[i] is the value afterwards, and the message below needs
  // the option's name.
  const std::string& option = args[i];
  const host::Result<std::string> text = optionValue(args, i);
  if (!text) return text.failure();
  char* end = nullptr;
  const long value = std::strtol(text->c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so "12x" leaves end on the x and is
  // refused. A number too big for long comes back as the end of long's range and fails the range
  // test.
  if (text->empty() || *end != 0 || value < 1 || value > largest)
    return host::fail(option + " expects a whole number from 1 to " + std::to_string(largest) + ", got \"" +
                      *text + "\"");
  return static_cast<int>(value);
}

host::Result<int> zoomOption(const std::vector<std::string>& args, size_t& i) {
  // The least zoom is 1, the least whole number read.
  static_assert(host::kLeastZoom == 1);
  return wholeNumber(args, i, host::kMostZoom);
}

host::Result<int> windowOption(const std::vector<std::string>& args, size_t& i) {
  const host::Result<std::string> text = optionValue(args, i);
  if (!text) return text.failure();
  // One or two characters, digits alone, keep the number within 0 to 99 and std::stoi from
  // throwing: "7" is window 7, "007" and "-1" are refused.
  const bool digits = !text->empty() && text->size() <= 2 && text->find_first_not_of("0123456789") == std::string::npos;
  if (!digits) return host::fail("--window expects a window number from 00 to 99, got \"" + *text + "\"");
  return std::stoi(*text);  // decimal: "08" is window 8
}

namespace {

/// One argument of the shared options or the plain one.
host::Result<void> readShared(const std::vector<std::string>& args, size_t& i, const ArgumentForm& form,
                              Arguments& into) {
  const std::string& arg = args[i];
  // An option the form turns off matches no branch here and falls to the '-' test, so it is
  // refused as unknown.
  if (form.settings && arg == "--set") {
    const host::Result<std::string> text = optionValue(args, i);
    if (!text) return text.failure();
    const host::Result<host::TokenSetting> setting = setOption(*text);
    if (!setting) return setting.failure();
    // Settings add up in the order given, while a repeated --out, --window or --gauges replaces
    // the earlier value.
    into.settings.push_back(*setting);
  } else if (form.out && arg == "--out") {
    const host::Result<std::string> out = optionValue(args, i);
    if (!out) return out.failure();
    into.out = *out;
  } else if (form.panel && arg == "--window") {
    const host::Result<int> window = windowOption(args, i);
    if (!window) return window.failure();
    into.panel.window = *window;
  } else if (form.panel && arg == "--gauges") {
    const host::Result<std::string> gauges = optionValue(args, i);
    if (!gauges) return gauges.failure();
    into.panel.gauges = *gauges;
  } else if (!arg.empty() && arg[0] == '-') {
    return host::fail("unknown option \"" + arg + "\"");
  } else if (into.input.empty()) {
    into.input = arg;
  } else {
    return host::fail(std::string("one ") + form.input + " at a time");
  }
  return host::success();
}

}  // namespace

host::Result<void> readArguments(const std::vector<std::string>& args, const ArgumentForm& form,
                                 Arguments& into, const OwnOptions& own) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (own) {
      const host::Result<OptionTaken> taken = own(args[i], i);
      if (!taken) return taken.failure();
      if (*taken == OptionTaken::Yes) continue;
    }
    if (const host::Result<void> read = readShared(args, i, form, into); !read) return read;
  }
  // Known only once all arguments are read; an empty string as the plain argument counts as none.
  if (into.input.empty()) return host::fail(std::string("no ") + form.input + " given");
  return host::success();
}

}  // namespace cli
