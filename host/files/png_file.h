// Pictures written as PNG files (8-bit RGBA).
#pragma once

#include <string>

#include "common/result.h"
#include "drawing/frame.h"
#include "files/partial_file.h"

namespace host {

/// Writes `frame` to `path`; fails with "<path>: cannot write: <reason>" when the file cannot
/// be written. The path is used as given (under Wine an absolute Linux path works).
Result<void> writePng(const std::string& path, const Frame& frame);

/// The same for a file that must not replace another: fails with "<path>: cannot write: a file
/// of that name is already there" (kAlreadyThere) when one is, and leaves it as it was.
Result<void> writeNewPng(const std::string& path, const Frame& frame);

}  // namespace host
