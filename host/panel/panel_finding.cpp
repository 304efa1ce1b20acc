// The lines of a panel file's findings.
#include "panel/panel_finding.h"

#include <algorithm>

namespace host {

std::string findingLine(const std::string& fileName, const Finding& finding) {
  // The order must follow FindingLevel, whose value is the index below; a new level needs its name
  // here.
  static constexpr const char* kLevelNames[] = {"error", "warning", "note"};
  const std::string where = finding.line > 0 ? fileName + ":" + std::to_string(finding.line) : fileName;
  return where + ": " + kLevelNames[static_cast<int>(finding.level)] + ": " + finding.text;
}

bool anyError(const std::vector<Finding>& findings) {
  // An empty list gives false, so a file with only warnings and notes counts as having no error.
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& finding) { return finding.level == FindingLevel::Error; });
}

}  // namespace host
