// The check of a module file from its bytes alone, run before any loader maps it: the headers,
// the section table, the entry point and every data directory a loader reads. A file that
// passes can be mapped, relocated and bound by the operating system's loader (or by the host's
// own mapper) without reading a byte outside the file or the image.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "pe/view.h"

namespace host {

/// Bounds the host holds a module file to; every real gauge module lies far inside them.
constexpr uint32_t kMaxModuleImageSize = 64u << 20;  // SizeOfImage
constexpr uint32_t kMaxModuleSections = 96;

/// Succeeds when the file is sound, else fails with one reason naming the header or directory
/// and the field: "ImportDirectory.VirtualAddress: 0x15000 outside the image". A file that is
/// no 32-bit DLL at all, or is cut short, gets "cannot load: " and why ("cannot load: not a PE
/// file: no MZ signature"). Reads only the file's bytes, through `file`; the same bytes always
/// give the same answer.
Result<void> checkModuleFile(const PeView& file);

}  // namespace host
