// Reading files of sections and keys.
#include "files/ini_file.h"

#include <algorithm>
#include <sstream>

namespace host {
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  // For "  a b " first is 2 and the last kept index is 4, so three characters stay: "a b".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

namespace {

/// The line without its comment: from the first "//" or ";" on.
std::string withoutComment(const std::string& line) {
  // npos is the largest size_t, so min gives the earlier of the two marks, and npos only when
  // neither is there. A value can therefore hold neither "//" nor ";".
  const size_t comment = std::min(line.find("//"), line.find(';'));
  return comment == std::string::npos ? line : line.substr(0, comment);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

IniFile parseIni(const std::string& text) {
  IniFile file;
  std::istringstream in(text);
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    // getline splits at \n only and trimmed() leaves a \r in place, which would hide a closing "]"
    // from the check below.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = trimmed(withoutComment(raw));
    if (line.empty()) continue;
    if (line.front() == '[') {
      // Turns away "[" and "[]", so the substr below has at least one character between the
      // brackets to take.
      if (line.back() != ']' || line.size() < 3) {
        file.problems.push_back({number, "expected [SECTION], got \"" + line + "\""});
        continue;
      }
      file.sections.push_back({.name = trimmed(line.substr(1, line.size() - 2)), .line = number, .keys = {}});
      continue;
    }
    // The first "=" splits the line: "A=b=c" gives key A and value "b=c". A value may be empty, a
    // key may not.
    const size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) {
      file.problems.push_back({number, "expected [SECTION] or KEY=VALUE, got \"" + line + "\""});
      continue;
    }
    if (file.sections.empty()) {
      file.problems.push_back({number, "key \"" + trimmed(line.substr(0, equals)) + "\" before any [SECTION]"});
      continue;
    }
    file.sections.back().keys.push_back(
        {.key = trimmed(line.substr(0, equals)), .value = trimmed(line.substr(equals + 1)), .line = number});
  }
  return file;
}

}  // namespace host
