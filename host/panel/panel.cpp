// Where a panel's module files lie.
#include "panel/panel.h"

namespace host {

// Joins a module's path to its panel's folder unless the module starts with a separator or has a
// colon second, as "C:x" does.
std::string resolveModulePath(const std::string& folder, const std::string& module) {
  const bool absolute = (!module.empty() && (module[0] == '/' || module[0] == '\\')) ||
                        (module.size() >= 2 && module[1] == ':');
  if (absolute || folder.empty()) return module;
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + module;
}

}  // namespace host
