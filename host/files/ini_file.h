// Files of sections and keys, as the host's panel configuration is written:
//
//   [Window Titles]          a section: its name in brackets
//   Window00=Main Panel      key=value, spaces around either taken off
//   ; a comment              // and ; start a comment, at the start of a line or after a value
//
// The reader knows only this form: it keeps every section and key as written, with its line,
// in file order (a name given twice is kept twice), and leaves what they mean to its callers.
// Names are compared without regard to ASCII case (sameName), as the host's reader compares
// them. A line that is neither a section, a key nor blank, or a key before any section, is a
// problem of its own line; the reader goes on past it.
#pragma once

#include <string>
#include <vector>

namespace host {

struct IniKey {
  std::string key;
  std::string value;
  int line = 0;
};

struct IniSection {
  std::string name;
  int line = 0;
  std::vector<IniKey> keys;
};

struct IniProblem {
  int line = 0;
  std::string text;  // what is wrong, e.g. "expected [SECTION] or KEY=VALUE"
};

struct IniFile {
  std::vector<IniSection> sections;
  std::vector<IniProblem> problems;
};

IniFile parseIni(const std::string& text);

/// `text` without the spaces and tabs at either end.
std::string trimmed(const std::string& text);

/// Whether two names are the same without regard to ASCII case.
bool sameName(const std::string& a, const std::string& b);

}  // namespace host
