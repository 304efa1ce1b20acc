// Whole-file reads with the error naming the file.
#include "files/text_file.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <sstream>

#include "common/error_words.h"
#include "common/win32_handle.h"

namespace host {

std::string baseName(const std::string& path) {
  // Both separators count, whichever comes last. A path without one is returned whole, and a path
  // that ends in one gives an empty name.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Result<std::string> readTextFile(const std::string& path) {
  const auto failed = [&](DWORD code) {
    return fail(baseName(path) + ": cannot read: " + fileErrorWords(path, code));
  };
  // Sharing for writing lets the file be read while another program still has it open to write.
  const Win32Handle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return failed(GetLastError());
  std::string whole;
  char block[16384];
  DWORD got = 0;
  // ReadFile reports the end of a file as a success with 0 bytes, so the last pass appends nothing
  // and ends the loop. An empty file gives an empty string, not a failure.
  do {
    if (!ReadFile(file.get(), block, sizeof block, &got, nullptr)) return failed(GetLastError());
    whole.append(block, got);
  } while (got > 0);
  return whole;
}

Result<void> eachLine(const std::string& text, const std::string& name,
                      const std::function<Result<void>(const std::string& line, int number,
                                                       const LineFailure& failed)>& take) {
  std::istringstream in(text);
  std::string line;
  // A final newline starts no extra line: "a\n" is one line. An empty text never calls `take` and
  // succeeds.
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Captures `name` and `number` by reference, so `take` may use it during the call but must not
    // keep it.
    const LineFailure failed = [&](const std::string& why) {
      return fail(name + ":" + std::to_string(number) + ": " + why);
    };
    if (const Result<void> taken = take(line, number, failed); !taken) return taken;
  }
  return success();
}

}  // namespace host
