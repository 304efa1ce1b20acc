// The names a worker's failure is reported with: see board_names.h.
#include "worker/board_names.h"

#include <algorithm>
#include <cctype>

#include "module/record_names.h"

namespace host {
namespace {

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// On a match the prefix is cut off `text` itself; otherwise `text` stays as it was, so callers can
// try one prefix after another.
bool takePrefix(std::string& text, const std::string& prefix) {
  if (text.compare(0, prefix.size(), prefix) != 0) return false;
  text.erase(0, prefix.size());
  return true;
}

/// "NeedleElement[12]" and the like, or "element 0x1000A000" for one the host did not find.
bool isElementName(std::string text) {
  if (takePrefix(text, "element 0x"))
    return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  bool kind = takePrefix(text, "Element[");
  // Once a kind has matched, `||` skips the remaining takePrefix calls, so one prefix at most is
  // cut: "NeedleElement[12]" leaves "12]".
  for (const ElementKindName& known : kElementKindNames)
    kind = kind || takePrefix(text, std::string(known.record) + "[");
  // At least one character must stand before the "]": "Element[]" leaves "]" and is refused here,
  // as all_of would accept an empty index.
  if (!kind || text.size() < 2 || text.back() != ']') return false;
  text.pop_back();
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

KnownModuleFiles::KnownModuleFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const std::string name = fileNameOf(path);
    // Paths that differ only in folder count once, so name() can still fall back on a single file.
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
  }
}

std::string KnownModuleFiles::name(const std::string& name) const {
  if (std::find(names_.begin(), names_.end(), name) != names_.end()) return name;
  return names_.size() == 1 ? names_.front() : "";
}

bool isHostCallName(const std::string& what) {
  if (what == "entry point" || what == "mouse function") return true;
  for (const RoutineName& routine : kRoutineNames)
    if (what == routine.name) return true;
  // `rest` is consumed from the front, then the back: "value callback of NeedleElement[1] (x
  // axis)" ends as "NeedleElement[1]" for isElementName.
  std::string rest = what;
  if (!takePrefix(rest, "value callback")) return false;
  if (rest.empty()) return true;
  if (!takePrefix(rest, " of ")) return false;
  for (const char* axis : {" (x axis)", " (y axis)"})
    if (rest.size() > 9 && rest.compare(rest.size() - 9, 9, axis) == 0) rest.resize(rest.size() - 9);
  return isElementName(rest);
}

// File and call are checked separately, so an unknown call still leaves the file reported.
BoardCall knownCall(const BoardCall& call, const KnownModuleFiles& files) {
  return {.file = files.name(call.file), .what = isHostCallName(call.what) ? call.what : ""};
}

}  // namespace host
