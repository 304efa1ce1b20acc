// gaugehost inspect MODULE.gau: the records of a module as the host reads them.
#include <cstdio>

#include "gauge_host.h"
#include "inspect.h"
#include "verbs.h"

namespace cli {
namespace {

int inspect(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{args.empty() ? "no module given" : "one module at a time"};
  if (!args[0].empty() && args[0][0] == '-') throw UsageError{"unknown option \"" + args[0] + "\""};
  std::string error;
  auto module = host::Module::load(args[0], error);
  if (!module) return failure(error);
  std::fputs(host::dumpRecords(*module).c_str(), stdout);
  std::fputs(host::dumpResources(*module).c_str(), stdout);
  // The mouse-area list and the image records exist only once the gauge is installed.
  host::Host host(*module);
  host.install();
  if (host.fault().empty()) {
    std::fputs(host::dumpImages(host).c_str(), stdout);
    std::fputs(host::dumpMouseAreas(*module).c_str(), stdout);
    host.kill();
  }
  if (!host.fault().empty()) return failure(module->fileName() + ": " + host.fault());
  return 0;
}

}  // namespace

const Verb kInspectVerb{
    .name = "inspect",
    .usage = "MODULE.gau",
    .summary = "print the module's records as name: value lines",
    .details =
        "Linkage, ImportTable, the gauge header, the element tree with every field, its\n"
        "nonlinearity tables and failure lists, the resources (bitmaps with width x height x\n"
        "bits), then, after running Install, the host's image records and the mouse areas.\n",
    .run = inspect,
};

}  // namespace cli
