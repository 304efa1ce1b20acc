// Files that the drawing tests make at run time, in a folder of this test process's own.
#pragma once

#include <fstream>
#include <string>

#include "scratch_folder.h"

namespace test_pictures {

inline std::string scratchFolder() { return test_files::scratchFolder("gaugehost-render-"); }

inline std::string writeScratch(const std::string& name, const std::string& text) {
  const std::string path = scratchFolder() + "\\" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace test_pictures
