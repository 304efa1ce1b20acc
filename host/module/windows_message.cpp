// Windows' own text for a code, made one line and given the file's name.
#include "module/windows_message.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>

namespace host {
namespace {

/// FormatMessage's text, or "" when it has none.
std::string systemText(uint32_t code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length ? std::string(text, length) : std::string();
  if (text) LocalFree(text);
  return message;
}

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
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "no such file";
    case ERROR_ACCESS_DENIED: return "permission denied";
    default: break;
  }
  std::string message = systemText(code);
  fillInserts(message, fileName);
  for (char& c : message)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  while (!message.empty() && (message.back() == ' ' || message.back() == '.')) message.pop_back();
  // Codes with the top bit set are status codes, which read in hex (0xC0000096).
  char number[24];
  std::snprintf(number, sizeof number, code >= 0x80000000u ? "0x%08X" : "%u",
                static_cast<unsigned>(code));
  return (message.empty() ? "error" : message) + " (Windows error " + number + ")";
}

}  // namespace host
