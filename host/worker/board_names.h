// The names the supervising command prints for a worker's failure. The board carries the file
// and the call the worker was in, but module code runs in the worker and may have written over
// them: the command prints a name only when it is one it knows itself, the file from the module
// files it handed the worker, the call from the calls the host makes.
#pragma once

#include <string>
#include <vector>

#include "worker/worker_board.h"

namespace host {

/// The module files the command handed the worker, by the file name (without its folder) that
/// the worker writes on its board.
class KnownModuleFiles {
 public:
  explicit KnownModuleFiles(const std::vector<std::string>& paths);
  /// `name` when it is one of the files; else the one file when there is only one (every
  /// module call of the worker is that module's); else "".
  std::string name(const std::string& name) const;

 private:
  std::vector<std::string> names_;
};

/// Whether `what` is a call the host makes into module code: "entry point", a routine
/// ("Install"), "mouse function", "value callback", the latter perhaps "of NeedleElement[1]"
/// with " (x axis)" or " (y axis)".
bool isHostCallName(const std::string& what);

/// The call on the board as the command reports it: the file and the call from the command's own
/// names; a call name it does not know is left out ("").
BoardCall knownCall(const BoardCall& call, const KnownModuleFiles& files);

}  // namespace host
