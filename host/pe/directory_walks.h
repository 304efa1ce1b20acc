// The file check's walks of the data directories a loader follows: exports, imports, resources,
// base relocations, debug entries, TLS, the load configuration, bound and delayed imports. Each is
// walked in full, every read bounded, once the directory's range has been checked.
#pragma once

#include <cstdint>
#include <vector>

#include "common/result.h"
#include "pe/file_reader.h"

namespace host {

/// Walks data directory `index` of [rva, rva + size); directories that need their range only
/// pass as they are.
Result<void> walkDirectory(const FileReader& file, uint32_t index, uint32_t rva, uint32_t size);

/// The words that the base relocations of [rva, rva + size) name (HIGHLOW entries), by RVA in
/// increasing order: the walk of that directory, which also holds each word to being relocated
/// once and overlapping no other.
Result<std::vector<uint32_t>> relocatedWords(const FileReader& file, uint32_t rva, uint32_t size);

}  // namespace host
