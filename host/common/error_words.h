// Windows error codes in plain words for the host's one-line errors: "cannot write: disk full",
// not "Windows error 112". The line around the words names the file and what was being done.
#pragma once

#include <cstdint>
#include <string>

namespace host {

/// The host's own words for `code`, from its one table of them: "permission denied", "no such
/// folder", "disk full"; nullptr for a code without words of its own.
const char* plainWords(uint32_t code);

/// plainWords for `code`; a code without words of its own gives Windows' text for it and the
/// number: "the pipe is being closed (Windows error 232)".
std::string errorWords(uint32_t code);

/// errorWords for a failure on the file or folder at `path`: where Windows says "access denied"
/// because a folder stands where a file was meant, "is a folder".
std::string fileErrorWords(const std::string& path, uint32_t code);

/// Windows' own text for `code` on one line, its inserts ("%1") left as they are, without its
/// closing full stop; "" when Windows has none.
std::string windowsText(uint32_t code);

/// errorWords(GetLastError()), taken before anything else can change it.
std::string lastErrorWords();

}  // namespace host
