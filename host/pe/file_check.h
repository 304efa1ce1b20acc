// The check of a PE module file from its bytes alone, run before any loader maps it: the
// headers, the section table, the entry point and every data directory a loader reads. A file
// that passes can be mapped, relocated and bound by the operating system's loader (or by the
// host's own mapper) without reading a byte outside the file or the image.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "pe/view.h"

namespace host {

/// What the reader of a file asks of it beyond a sound 32-bit DLL: bounds it holds the file
/// to, and kinds of DLL it refuses, each with the reason that ends the refusal's line.
struct FileDemands {
  uint32_t maxImageSize = 0;  // SizeOfImage
  uint32_t maxSections = 0;  // NumberOfSections
  /// When set, a file must carry base relocations: "FileHeader.Characteristics: 0x2102,
  /// relocations stripped, but <movable>".
  const char* movable = nullptr;
  /// When set, a file must be native code: "ComDescriptorDirectory: 0x3000, but <native>".
  const char* native = nullptr;
};

/// Succeeds when the file is sound and meets `demands`, else fails with one reason naming the
/// header or directory and the field: "ImportDirectory.VirtualAddress: 0x15000 outside the
/// image". A file that is no 32-bit DLL at all, or is cut short, gets "cannot load: " and why
/// ("cannot load: not a PE file: no MZ signature"). Reads only the file's bytes, through
/// `file`; the same bytes always give the same answer.
Result<void> checkPeFile(const PeView& file, const FileDemands& demands);

}  // namespace host
