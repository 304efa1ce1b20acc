// A folder of the test process's own in the temporary folder, for files a test makes at run time.
#pragma once

#include <windows.h>

#include <string>

namespace test_files {

/// `prefix` followed by this process's id: made when missing; its path.
inline std::string scratchFolder(const std::string& prefix) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string folder = std::string(temp) + prefix + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

}  // namespace test_files
