// Pictures written as PNG files (8-bit RGBA).
#pragma once

#include <string>

#include "drawing/frame.h"

namespace host::render {

/// Writes `frame` to `path`; false and "<path>: cannot write: <reason>" when the file cannot
/// be written. The path is used as given (under Wine an absolute Linux path works).
bool writePng(const std::string& path, const Frame& frame, std::string& error);

}  // namespace host::render
