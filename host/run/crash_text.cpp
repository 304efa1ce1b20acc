// How the host words a crash: see crash_text.h.
#include "run/crash_text.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "run/exception_names.h"

namespace host {
namespace {

struct CauseWord {
  CrashCause cause;
  const char* word;
};
// The table is searched in both directions, by crashCauseWord and crashCauseFromWord, so each
// cause needs one row and a word no other row uses.
constexpr CauseWord kCauseWords[] = {
    {CrashCause::ModuleCode, "module"},
    {CrashCause::ModuleNoCode, "module-no-code"},
    {CrashCause::JumpedIntoData, "jumped-into-data"},
    {CrashCause::JumpedNowhere, "jumped-nowhere"},
    {CrashCause::ReturnedNowhere, "returned-nowhere"},
    {CrashCause::WroteOwnCode, "wrote-own-code"},
    {CrashCause::WroteOwnData, "wrote-own-data"},
    {CrashCause::ReachedHostCode, "reached-host"},
    {CrashCause::UsedUpStack, "used-up-stack"},
    {CrashCause::HostCode, "host"},
    {CrashCause::CannotTell, "cannot-tell"},
};

/// Appends `format` with one number, or with none, to a fixed buffer, cut to fit.
void append(char* text, size_t size, const char* format, uint32_t value = 0) {
  // The write position is found by strlen, so the buffer must already hold a terminated string;
  // writeCrashText sees to that before its first append.
  const size_t used = std::strlen(text);
  // A full buffer is left as it is, and otherwise snprintf cuts the text and keeps the terminator.
  // With a format that has no conversion, the extra argument is ignored.
  if (used + 1 < size) std::snprintf(text + used, size - used, format, value);
}

/// Appends `word` as it stands.
void appendWord(char* text, size_t size, const char* word) {
  const size_t used = std::strlen(text);
  // The word is passed as an argument, not as the format, so a percent sign in it would be copied
  // and not interpreted.
  if (used + 1 < size) std::snprintf(text + used, size - used, "%s", word);
}

/// "(access violation at 0x1000103A, reading 0x00000000)", with `after` before the ")".
void appendException(char* text, size_t size, const CrashFacts& facts, const char* after = "") {
  appendWord(text, size, "(");
  // A code that exceptionName does not know is still reported, as its number in hex.
  if (const char* name = exceptionName(facts.code)) appendWord(text, size, name);
  else append(text, size, "exception 0x%08X", facts.code);
  append(text, size, " at 0x%08X", facts.address);
  // Without an access there is no meaningful target address, so the text goes straight from the
  // fault's address to `after`.
  if (facts.access != CrashAccess::None) {
    appendWord(text, size, ", ");
    appendWord(text, size, crashAccessWord(facts.access));
    append(text, size, " 0x%08X", facts.target);
  }
  appendWord(text, size, after);
  appendWord(text, size, ")");
}

}  // namespace

// Builds the sentence in place by repeated appends, with the wording chosen by the cause. Each
// case must write something: crashGuard takes a nonempty exceptionText as the sign that the call's
// fault was already judged.
void writeCrashText(char* text, size_t size, const CrashFacts& facts) {
  // With no room even for the terminator, the next line would write past the buffer.
  if (size == 0) return;
  text[0] = 0;
  switch (facts.cause) {
    case CrashCause::ModuleCode:
      append(text, size, "module code crashed ");
      return appendException(text, size, facts);
    case CrashCause::ModuleNoCode:
      append(text, size, "module code crashed ");
      // The addition lands inside the parentheses: "(access violation at 0x10005000, executing
      // 0x10005000, where no code lies)".
      return appendException(text, size, facts, ", where no code lies");
    case CrashCause::JumpedIntoData:
      // For a stray jump or return the faulting address is itself the destination, so `address` is
      // printed; the two write cases below print `target`, the place written to.
      return append(text, size, "the module's code jumped to 0x%08X, in its own data", facts.address);
    case CrashCause::JumpedNowhere:
      return append(text, size, "the module's code jumped to 0x%08X, where no code lies", facts.address);
    case CrashCause::ReturnedNowhere:
      return append(text, size, "the module's code returned to 0x%08X, where no code lies",
                    facts.address);
    case CrashCause::WroteOwnCode:
      return append(text, size, "the module's code wrote to its own read-only code at 0x%08X",
                    facts.target);
    case CrashCause::WroteOwnData:
      return append(text, size, "the module's code wrote to its own read-only data at 0x%08X",
                    facts.target);
    case CrashCause::ReachedHostCode:
      append(text, size, "the module's code called or jumped into the host's code, which is no service ");
      return appendException(text, size, facts);
    case CrashCause::UsedUpStack:
      append(text, size, "the module's code used up the stack, which ran out in the host's code ");
      return appendException(text, size, facts);
    case CrashCause::HostCode:
      append(text, size, "the host crashed ");
      return appendException(text, size, facts);
    case CrashCause::CannotTell:
      append(text, size, "crashed, and whether the module's code or the host's made it cannot be told ");
      return appendException(text, size, facts);
  }
}

const char* crashCauseWord(CrashCause cause) {
  for (const CauseWord& entry : kCauseWords)
    if (entry.cause == cause) return entry.word;
  // Reached only by a cause that has no row in the table.
  return "";
}

// The match is exact, case included, and `cause` keeps its old value when false is returned.
bool crashCauseFromWord(const char* word, CrashCause& cause) {
  for (const CauseWord& entry : kCauseWords) {
    if (std::strcmp(entry.word, word) == 0) {
      cause = entry.cause;
      return true;
    }
  }
  return false;
}

const char* crashAccessWord(CrashAccess access) {
  switch (access) {
    case CrashAccess::Reading: return "reading";
    case CrashAccess::Writing: return "writing";
    case CrashAccess::Executing: return "executing";
    case CrashAccess::None: return "";
  }
  return "";
}

bool crashAccessFromWord(const char* word, CrashAccess& access) {
  // None is left out because its word is "": listed here, it would make an empty word count as a
  // valid access.
  for (const CrashAccess each : {CrashAccess::Reading, CrashAccess::Writing, CrashAccess::Executing}) {
    if (std::strcmp(crashAccessWord(each), word) == 0) {
      access = each;
      return true;
    }
  }
  return false;
}

}  // namespace host
