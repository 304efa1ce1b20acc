// How the host names files to the loader and to the user: a path made full against the current
// folder before Windows searches for it, and the Linux path Wine maps it to for the messages.
#pragma once

#include <string>

namespace host {

/// `path` as a full Windows path ("Z:\\work\\k.throttle.gau"), made against the current folder
/// when relative: a name the loader takes as it is, without its search order. `path` unchanged
/// when Windows cannot make it full.
std::string fullPath(const std::string& path);

/// The folder of a full path, without its last backslash or slash: "Z:\\work" for
/// "Z:\\work\\k.throttle.gau"; "" when it has none.
std::string folderOf(const std::string& path);

/// The Linux path of a file as Wine maps it ("/work/k.throttle.gau"), for a user or a Linux
/// program; its full Windows path when not under Wine or the name has no Linux form.
std::string unixPath(const std::string& path);

/// The folder of gaugehost.exe as Windows names it (without a trailing separator), where the
/// bench's own modules and its GIF writer lie; "." when Windows cannot say.
std::string programFolder();

}  // namespace host
