// The command line the verbs share: one plain argument (the module, or the panel file), the
// options --set TOKEN=VALUE and --out FILE, and each verb's own options beside them. Every
// reader returns a Result whose failure is the usage error, the line printed before the verb's
// usage (verbs.h).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/verbs.h"
#include "common/result.h"
#include "panel/open_panel.h"
#include "simulation/sim_input.h"

namespace cli {

/// The value after the option args[i], moving i onto it; "--set needs a value" when it has none.
host::Result<std::string> optionValue(const std::vector<std::string>& args, size_t& i);
/// --set TOKEN=VALUE; the failure names the text when it is not one.
host::Result<host::TokenSetting> setOption(const std::string& text);
/// The whole number from 1 to `largest` after the option args[i]; the failure names the text.
host::Result<int> wholeNumber(const std::vector<std::string>& args, size_t& i, int largest);
/// --zoom N after args[i]: a whole-pixel block zoom from host::kLeastZoom to host::kMostZoom,
/// as the window's.
host::Result<int> zoomOption(const std::vector<std::string>& args, size_t& i);

/// What a verb's own options made of an argument.
enum class OptionTaken {
  Yes,  // one of them: read, with its value
  No,  // none of them: the shared options come next
};

/// Puts a read value into the verb's options: Yes, or the value's usage error.
template <typename T, typename Read>
host::Result<OptionTaken> take(host::Result<Read> read, T& into) {
  if (!read) return read.failure();
  into = std::move(*read);
  return OptionTaken::Yes;
}

/// --window NN after args[i]: a window number from 0 to 99 (decimal, "08" included).
host::Result<int> windowOption(const std::vector<std::string>& args, size_t& i);

/// The shape of a verb's command line.
struct ArgumentForm {
  const char* input;  // what the one plain argument names, for the errors: "module", "panel file"
  bool settings;  // --set TOKEN=VALUE is one of its options (repeatable)
  bool out;  // --out FILE is one of its options
  bool panel = false;  // takes a panel: --window NN and --gauges DIR for a host's panel file
};

/// What the shared part of a command line gave. A verb's options derive from it.
struct Arguments {
  std::string input;
  std::vector<host::TokenSetting> settings;
  std::string out;  // empty: no --out
  host::PanelChoice panel;
};

/// A verb's own options: when args[i] is one, reads it (moving i past its value).
using OwnOptions = std::function<host::Result<OptionTaken>(const std::string& arg, size_t& i)>;

/// Reads `args` into `into`: each argument goes first to `own`, then to the options the form
/// names; any other argument starting with '-' is an unknown option. Fails with the first
/// usage error: an option's own, an unknown option, a second plain argument, or none.
host::Result<void> readArguments(const std::vector<std::string>& args, const ArgumentForm& form,
                                 Arguments& into, const OwnOptions& own = {});

}  // namespace cli
