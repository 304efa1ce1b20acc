// How the host writes an error code of Windows in its one-line errors.
#pragma once

#include <cstdint>
#include <string>

namespace host {

/// The host's words for an error code (error_words.h) or else Windows' text for it on one line,
/// its inserts ("%1") filled with `fileName`: "Bad EXE format for bad.gau (Windows error 193)".
std::string windowsMessage(uint32_t code, const std::string& fileName);

}  // namespace host
