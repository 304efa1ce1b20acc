// Reading the host's plain-text input files (panels, profiles) whole.
#pragma once

#include <functional>
#include <string>

#include "common/result.h"

namespace host {

/// The file's name without its folder ("panel.txt" for "/a/b/panel.txt"), for errors.
std::string baseName(const std::string& path);

/// The text of the file at `path`; fails with "<name>: cannot read: <reason>".
Result<std::string> readTextFile(const std::string& path);

/// Hands `take` each line of `text` with its number from 1 (a CR before the LF taken off) and a
/// way to fail it: `failed(why)` is the failure "<name>:<number>: <why>", which `take` returns
/// to stop. Fails with the first line's failure.
using LineFailure = std::function<Failure(const std::string& why)>;
Result<void> eachLine(const std::string& text, const std::string& name,
                      const std::function<Result<void>(const std::string& line, int number,
                                                       const LineFailure& failed)>& take);

}  // namespace host
