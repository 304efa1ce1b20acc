// Windows error codes in plain words (error_words.h).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "common/error_words.h"

namespace host {
namespace {

// Turns a Windows error code into a short phrase for an error line. errorWords tries the table
// kWords first; only a code missing there goes to windowsText, and its text is then shown with the
// number. fileErrorWords and lastErrorWords both end in errorWords, the first after a look at what
// stands at the path.
struct Words {
  DWORD code;
  const char* words;
};

// The failures a user meets with files, folders and the display, in the words a shell uses:
// every line of the host that puts a Windows code in words takes them from here.
constexpr Words kWords[] = {
    {ERROR_FILE_NOT_FOUND, "no such file"},
    {ERROR_PATH_NOT_FOUND, "no such folder"},
    {ERROR_ACCESS_DENIED, "permission denied"},
    {ERROR_SHARING_VIOLATION, "in use by another program"},
    {ERROR_LOCK_VIOLATION, "in use by another program"},
    {ERROR_HANDLE_DISK_FULL, "disk full"},
    {ERROR_DISK_FULL, "disk full"},
    {ERROR_WRITE_PROTECT, "the disk is read-only"},
    {ERROR_FILE_EXISTS, "already exists"},
    {ERROR_ALREADY_EXISTS, "already exists"},
    {ERROR_INVALID_NAME, "not a valid name"},
    {ERROR_BAD_PATHNAME, "not a valid name"},
    {ERROR_FILENAME_EXCED_RANGE, "name too long"},
    {ERROR_BUFFER_OVERFLOW, "name too long"},
    {ERROR_DIRECTORY, "not a folder"},
    {ERROR_DIR_NOT_EMPTY, "the folder is not empty"},
    {ERROR_NOT_ENOUGH_MEMORY, "out of memory"},
    {ERROR_OUTOFMEMORY, "out of memory"},
    {ERROR_NOT_READY, "the drive is not ready"},
};

}  // namespace

std::string windowsText(uint32_t code) {
  char* text = nullptr;
  // With ALLOCATE_BUFFER the system makes the buffer and stores its address in `text`, hence the
  // cast and the LocalFree below. IGNORE_INSERTS is needed because no insert arguments are passed.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length ? std::string(text, length) : std::string();
  if (text) LocalFree(text);
  // Line breaks become spaces first, so the loop after this one strips them together with the full
  // stop: "Access is denied.\r\n" ends as "Access is denied".
  for (char& c : message)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  while (!message.empty() && (message.back() == ' ' || message.back() == '.')) message.pop_back();
  return message;
}

const char* plainWords(uint32_t code) {
  for (const Words& entry : kWords)
    if (entry.code == code) return entry.words;
  return nullptr;
}

std::string errorWords(uint32_t code) {
  if (const char* words = plainWords(code)) return words;
  std::string text = windowsText(code);
  // Read inside a line: "cannot write: the pipe is being closed", not "...: The pipe".
  if (text.size() >= 2 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z'))
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return (text.empty() ? std::string("error") : text) + " (Windows error " + std::to_string(code) + ")";
}

std::string fileErrorWords(const std::string& path, uint32_t code) {
  if (code == ERROR_ACCESS_DENIED || code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND) {
    // This call may change the thread's last error, which does no harm here: `code` was passed in
    // by value.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would take a missing
    // path for a folder.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "is a folder";
  }
  return errorWords(code);
}

std::string lastErrorWords() { return errorWords(GetLastError()); }

}  // namespace host
