// The command line the verbs share: one plain argument (the module, or the panel file), the
// options --set TOKEN=VALUE and --out FILE, and each verb's own options beside them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/verbs.h"
#include "simulation/sim_input.h"

namespace cli {

/// The value after an option; throws UsageError when it is missing.
const std::string& optionValue(const std::vector<std::string>& args, size_t& i);
/// --set TOKEN=VALUE; throws UsageError naming the text when it is not one.
host::TokenSetting setOption(const std::string& text);
/// A whole number from 1 to `largest` for `option`; throws UsageError naming the text.
int wholeNumber(const std::string& option, const std::string& text, int largest);
/// --zoom N: a whole-pixel block zoom from host::kLeastZoom to host::kMostZoom, as the window's.
int zoomOption(const std::string& text);

/// The shape of a verb's command line.
struct ArgumentForm {
  const char* input;  // what the one plain argument names, for the errors: "module", "panel file"
  bool settings;  // --set TOKEN=VALUE is one of its options (repeatable)
  bool out;  // --out FILE is one of its options
};

/// What the shared part of a command line gave. A verb's options derive from it.
struct Arguments {
  std::string input;
  std::vector<host::TokenSetting> settings;
  std::string out;  // empty: no --out
};

/// A verb's own options: when args[i] is one, takes it (moving i past its value) and returns
/// true; false when args[i] is none of them.
using OwnOptions = std::function<bool(const std::string& arg, size_t& i)>;

/// Reads `args` into `into`: each argument goes first to `own`, then to the options the form
/// names; any other argument starting with '-' is an unknown option. Throws UsageError for
/// that, for a second plain argument and for none.
void readArguments(const std::vector<std::string>& args, const ArgumentForm& form,
                   Arguments& into, const OwnOptions& own = {});

}  // namespace cli
