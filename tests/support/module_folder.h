// Where the modules under test lie: the folder of one module set (the MinGW set or the set built
// in the Windows compiler's ABI), which ctest hands each registration of a test program in the
// environment variable GAUGE_MODULE_DIR. A program run by hand needs it set the same way.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace test_modules {

/// The folder of the module set under test; the program stops when it is not named.
inline const std::string& moduleDir() {
  static const std::string dir = [] {
    const char* value = std::getenv("GAUGE_MODULE_DIR");
    if (value == nullptr || *value == '\0') {
      std::fprintf(stderr, "GAUGE_MODULE_DIR is not set: name the folder of the modules to test\n");
      std::exit(2);
    }
    return std::string(value);
  }();
  return dir;
}

inline std::string modulePath(const std::string& fileName) { return moduleDir() + "/" + fileName; }

}  // namespace test_modules
