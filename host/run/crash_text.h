// How the host words a crash (fault_origin.h), in the guard's fault and in the supervisor's
// line for a worker that crashed, and the words a crash message carries them in.
#pragma once

#include <cstddef>

#include "run/fault_origin.h"

namespace host {

/// The words after "CALL: " for the crash: "module code crashed (access violation at
/// 0x1000103A, reading 0x00000000)", "the module's code jumped to 0x00000000, where no code
/// lies", "the host crashed (...)". Written into `text` (of `size` bytes, cut to fit); makes no
/// allocation.
void writeCrashText(char* text, size_t size, const CrashFacts& facts);

/// The word a crash message names the cause with ("module", "host", "jumped-nowhere", ...).
const char* crashCauseWord(CrashCause cause);
/// The cause `word` names; false for a word that names none.
bool crashCauseFromWord(const char* word, CrashCause& cause);

/// "reading", "writing", "executing"; "" for none.
const char* crashAccessWord(CrashAccess access);
/// The access `word` names (not none); false for a word that names none.
bool crashAccessFromWord(const char* word, CrashAccess& access);

}  // namespace host
