// Reading the host's plain-text input files (panels, profiles) whole.
#pragma once

#include <functional>
#include <string>

namespace host::render {

/// The file's name without its folder ("panel.txt" for "/a/b/panel.txt"), for errors.
std::string baseName(const std::string& path);

/// Reads the file at `path` into `text`; false and "<name>: cannot read: <reason>".
bool readTextFile(const std::string& path, std::string& text, std::string& error);

/// Hands `take` each line of `text` with its number from 1 (a CR before the LF taken off) and a
/// way to fail it: `failed(why)` sets `error` to "<name>:<number>: <why>" and returns false,
/// which `take` returns to stop. True when every line was taken.
using LineFailure = std::function<bool(const std::string& why)>;
bool eachLine(const std::string& text, const std::string& name, std::string& error,
              const std::function<bool(const std::string& line, int number, const LineFailure& failed)>& take);

}  // namespace host::render
