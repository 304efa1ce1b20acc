// Where the modules of a host's panel file lie. The host finds a gauge line's FILE as FILE.gau
// in the simulator's Gauges folder, through a file system that ignores case; the bench looks
// the same way, in a folder chosen in this order:
//   1. --gauges DIR, when given;
//   2. SIM/Gauges for a panel at SIM/Aircraft/NAME/Panel/panel.cfg (each name in any case),
//      when that folder is there;
//   3. the bench's own modules, beside gaugehost.exe.
// The choice and its reason are said by `check`, so the folder is never a silent guess.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

struct GaugesFolder {
  std::string path;
  std::string why;  // "--gauges", "the simulator's Gauges folder", "the bench's own modules (...)"
};

GaugesFolder gaugesFolderFor(const std::string& panelPath, const std::string& given);

/// The names in `folder` (files and folders, without "." and ".."); none when it cannot be read.
std::vector<std::string> folderEntries(const std::string& folder);

/// `name` in `folder`, matched without regard to ASCII case: the path of the entry found
/// (folder, "/", the entry's own name), or nothing.
std::optional<std::string> findIgnoringCase(const std::string& folder, const std::string& name);

/// `folder` and `name` joined with one "/".
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace host
