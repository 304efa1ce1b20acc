// The module file the host checks, and the proof that the loader mapped that same file. The
// host reads a module by its full path (file_paths.h), so no search order of the loader can
// put another file of that name in its place; and once the loader has mapped a module, the
// file it says it mapped must be the file the host read (the same volume and file index) and
// hold the same bytes, or the load fails with one line naming both files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/win32_handle.h"
#include "module/image.h"
#include "pe/file_check.h"

namespace host {

/// What the host asks of a gauge module's file beyond a sound 32-bit DLL: bounds that every
/// real gauge module lies far inside, base relocations (the module must run wherever the
/// system maps it), and native code.
inline constexpr FileDemands kGaugeModuleFile{
    .maxImageSize = 64u << 20,
    .maxSections = 96,
    .movable = "a gauge module must be movable from its base",
    .native = "a gauge module is native code, not a .NET assembly",
};

/// A file's identity on its volume, as Windows gives it for an open file.
struct FileIdentity {
  uint32_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// A module file as the host read it, held open (others may read it, but not write it) while
/// the host checks and loads it.
struct CheckedFile {
  std::string path;  // full
  std::string fileName;  // without its folder, as Windows' messages name it
  std::vector<uint8_t> bytes;
  FileIdentity identity;
  Win32Handle handle;
};

/// Reads the whole file at the full path `path`. Fails with the reason that follows "cannot
/// load: ": "no such file (looked in /work/panel)", "is a folder", or Windows' words, with
/// `fileName` filled into them.
Result<CheckedFile> readCheckedFile(const std::string& path, const std::string& fileName);

/// Succeeds when the file that `loaded` was mapped from is `checked`, the same file with the
/// same bytes; else fails with the reason that follows "cannot load: ", naming both files.
Result<void> loadedFromCheckedFile(ModuleHandle loaded, const CheckedFile& checked);

}  // namespace host
