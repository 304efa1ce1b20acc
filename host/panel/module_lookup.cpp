// Finding a host panel file's modules.
#include "panel/module_lookup.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

#include "common/file_paths.h"
#include "files/ini_file.h"

namespace host {
namespace {

// Picks the folder where a panel's modules are looked for and gives the reason with it.
// gaugesFolderFor goes through the choices in order: simulatorFolder works from the path's text
// alone, and the disk is asked only by findIgnoringCase, which lists a folder through
// folderEntries, and by isFolder. Nothing here fails outright: a folder that can't be listed
// counts as empty, and the choice then falls to the program's own folder.
bool isFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

/// The path split at its separators, empty parts dropped.
std::vector<std::string> pathParts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    // The clamp turns "no more separators" into the text's end, so the last part is taken and
    // start then passes size(), which ends the loop. "/a//b" gives a and b.
    const size_t end = std::min(path.find_first_of("/\\", start), path.size());
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

/// SIM for SIM/Aircraft/NAME/Panel/FILE; nothing for a panel in another place.
std::optional<std::string> simulatorFolder(const std::string& panelPath) {
  const std::vector<std::string> parts = pathParts(panelPath);
  const size_t n = parts.size();
  // Counted from the end, the file is n - 1, Panel n - 2, NAME n - 3 and Aircraft n - 4.
  if (n < 4 || !sameName(parts[n - 2], "Panel") || !sameName(parts[n - 4], "Aircraft")) return std::nullopt;
  // The path up to the Aircraft folder, as written (keeps a leading "/" or drive).
  size_t cut = panelPath.size();
  // Each pass steps back over one separator, the fourth being the one before Aircraft:
  // "C:/Sim/Aircraft/X/Panel/panel.cfg" leaves "C:/Sim".
  for (int left = 4; left > 0; --left) cut = panelPath.find_last_of("/\\", cut - 1);
  // With no separator before Aircraft the path is relative and starts there, so its parent is the
  // current folder.
  if (cut == std::string::npos) return std::string(".");
  return cut == 0 ? std::string("/") : panelPath.substr(0, cut);
}

}  // namespace

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + name;
}

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(joinPath(folder, "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileA has already filled in the first entry, so the body runs before FindNextFileA is
  // asked for another.
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

std::optional<std::string> findIgnoringCase(const std::string& folder, const std::string& name) {
  for (const std::string& entry : folderEntries(folder))
    if (sameName(entry, name)) return joinPath(folder, entry);
  return std::nullopt;
}

GaugesFolder gaugesFolderFor(const std::string& panelPath, const std::string& given) {
  // A given folder is taken as it stands, without looking whether it exists.
  if (!given.empty()) return {.path = given, .why = "--gauges"};
  const std::string own = programFolder();
  if (const std::optional<std::string> simulator = simulatorFolder(panelPath)) {
    // A plain file named Gauges is no match, so the choice falls through to the bench's own
    // modules.
    if (const std::optional<std::string> gauges = findIgnoringCase(*simulator, "Gauges"); gauges && isFolder(*gauges))
      return {.path = *gauges, .why = "the simulator's Gauges folder"};
    return {.path = own, .why = "the bench's own modules: no folder " + joinPath(*simulator, "Gauges")};
  }
  return {.path = own, .why = "the bench's own modules: the panel lies in no SIM/Aircraft/NAME/Panel folder"};
}

}  // namespace host
