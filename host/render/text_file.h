// Reading the host's plain-text input files (panels, profiles) whole.
#pragma once

#include <string>

namespace host::render {

/// The file's name without its folder ("panel.txt" for "/a/b/panel.txt"), for errors.
std::string baseName(const std::string& path);

/// Reads the file at `path` into `text`; false and "<name>: cannot read: <reason>".
bool readTextFile(const std::string& path, std::string& text, std::string& error);

}  // namespace host::render
