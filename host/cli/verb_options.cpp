// The verbs' shared command line.
#include "cli/verb_options.h"

#include <cstdlib>

#include "drawing/block_zoom.h"

namespace cli {

const std::string& optionValue(const std::vector<std::string>& args, size_t& i) {
  if (i + 1 >= args.size()) throw UsageError{args[i] + " needs a value"};
  return args[++i];
}

host::TokenSetting setOption(const std::string& text) {
  const auto setting = host::parseTokenSetting(text);
  if (!setting && setting.reason() == host::kTokenSettingForm)
    throw UsageError{"--set expects TOKEN=VALUE, got \"" + text + "\""};
  if (!setting) throw UsageError{"--set " + text + ": " + setting.reason()};
  return *setting;
}

int wholeNumber(const std::string& option, const std::string& text, int largest) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || value < 1 || value > largest)
    throw UsageError{option + " expects a whole number from 1 to " + std::to_string(largest) + ", got \"" +
                     text + "\""};
  return static_cast<int>(value);
}

int zoomOption(const std::string& text) {
  // The least zoom is 1, the least whole number read.
  static_assert(host::kLeastZoom == 1);
  return wholeNumber("--zoom", text, host::kMostZoom);
}

void readArguments(const std::vector<std::string>& args, const ArgumentForm& form,
                   Arguments& into, const OwnOptions& own) {
  const std::string input = form.input;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (own && own(arg, i)) {
      continue;
    } else if (form.settings && arg == "--set") {
      into.settings.push_back(setOption(optionValue(args, i)));
    } else if (form.out && arg == "--out") {
      into.out = optionValue(args, i);
    } else if (!arg.empty() && arg[0] == '-') {
      throw UsageError{"unknown option \"" + arg + "\""};
    } else if (into.input.empty()) {
      into.input = arg;
    } else {
      throw UsageError{"one " + input + " at a time"};
    }
  }
  if (into.input.empty()) throw UsageError{"no " + input + " given"};
}

}  // namespace cli
