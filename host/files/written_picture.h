// The pictures a verb wrote, checked by the command that ran it: the verb runs in a worker that
// module code may have damaged, so what the worker says is taken for nothing until the file
// reads back whole.
#pragma once

#include <string>

#include "common/result.h"

namespace host {

/// The file at `path` is a whole PNG (or GIF): it decodes to the end. Fails with "<path>: no picture was
/// written" or "<path>: the picture written is not whole (<reason>)".
Result<void> checkWrittenPicture(const std::string& path);

/// The file at `path` is a whole animated PNG or GIF of `frames` frames at `fps` (a plain PNG
/// counts as one image without delays), failing as checkWrittenPicture does.
Result<void> checkWrittenAnimation(const std::string& path, int frames, int fps);

}  // namespace host
