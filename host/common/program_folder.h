// The folder that holds the running program, gaugehost.exe: the bench's own modules and its
// GIF writer lie beside it.
#pragma once

#include <string>

namespace host {

/// The folder of gaugehost.exe as Windows names it (without a trailing separator); "." when
/// Windows cannot say.
std::string programFolder();

}  // namespace host
