// How the host writes an error code of Windows in its one-line errors.
#pragma once

#include <cstdint>
#include <string>

namespace host {

/// Windows' text for an error code on one line, its inserts ("%1") filled with `fileName`:
/// "Bad EXE format for bad.gau (Windows error 193)".
std::string windowsMessage(uint32_t code, const std::string& fileName);

}  // namespace host
