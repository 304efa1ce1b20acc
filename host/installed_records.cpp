// Today Install runs in this process, under the guard, on a module that LoadLibraryA maps.
#include "installed_records.h"

#include "gauge_host.h"
#include "inspect.h"

namespace host {

InstalledRecords installedRecords(const std::string& path) {
  InstalledRecords result;
  auto module = Module::load(path, result.failure);
  if (!module) return result;
  Host host(*module);
  host.install();
  if (host.fault().empty()) {
    result.dump = dumpImages(host) + dumpMouseAreas(host);
    host.kill();
  }
  if (!host.fault().empty()) result.failure = module->fileName() + ": " + host.fault();
  return result;
}

}  // namespace host
