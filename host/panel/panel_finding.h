// What the bench finds in a host's panel file: one line each, naming the file and the line,
// "panel.cfg:12: error: ...". An error is something the host cannot show or read as written; a
// warning, something it may show otherwise than the builder meant, or that the bench cannot be
// sure of; a note, what the bench read but does not use, or passed over.
#pragma once

#include <string>
#include <vector>

namespace host {

enum class FindingLevel { Error, Warning, Note };

struct Finding {
  int line = 0;  // 0: of the file as a whole
  FindingLevel level = FindingLevel::Note;
  std::string text;
};

/// "panel.cfg:12: error: TEXT"; "panel.cfg: note: TEXT" for line 0.
std::string findingLine(const std::string& fileName, const Finding& finding);

bool anyError(const std::vector<Finding>& findings);

}  // namespace host
