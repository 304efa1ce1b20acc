// Files that the drawing tests make at run time, in a folder of this test process's own.
#pragma once

#include <windows.h>

#include <fstream>
#include <string>

namespace render_test {

inline std::string scratchFolder() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string folder = std::string(temp) + "gaugehost-render-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

inline std::string writeScratch(const std::string& name, const std::string& text) {
  const std::string path = scratchFolder() + "\\" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace render_test
