// Windows' own text for a code, made one line and given the file's name.
#include "common/windows_message.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>

#include "common/error_words.h"

namespace host {
namespace {

/// Every insert ("%1", "%2", ...) becomes `fileName`; a "%" without digits stays.
void fillInserts(std::string& message, const std::string& fileName) {
  for (size_t at = message.find('%'); at != std::string::npos; at = message.find('%', at)) {
    const size_t digits = message.find_first_not_of("0123456789", at + 1);
    if (digits == at + 1) {
      ++at;
      continue;
    }
    message.replace(at, (digits == std::string::npos ? message.size() : digits) - at, fileName);
    at += fileName.size();
  }
}

}  // namespace

std::string windowsMessage(uint32_t code, const std::string& fileName) {
  if (const char* words = plainWords(code)) return words;
  std::string message = windowsText(code);
  fillInserts(message, fileName);
  // Codes with the top bit set are status codes, which read in hex (0xC0000096).
  char number[24];
  std::snprintf(number, sizeof number, code >= 0x80000000u ? "0x%08X" : "%u",
                static_cast<unsigned>(code));
  return (message.empty() ? "error" : message) + " (Windows error " + number + ")";
}

}  // namespace host
