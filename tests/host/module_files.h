// Where the built modules lie, and what a test needs to know of a module file without loading it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gauge_host.h"
#include "loaded_gauge.h"
#include "scratch_folder.h"

namespace hosttest {

using test_modules::modulePath;

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline uint32_t word32(const std::vector<uint8_t>& bytes, size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
         uint32_t{bytes[offset + 3]} << 24;
}

/// "0x10000000..0x10005000": the image a module file asks for (preferred base, SizeOfImage),
/// which is where it lands when it is the only module loaded.
inline std::string imageRange(const std::string& path) {
  const std::vector<uint8_t> file = readFile(path);
  const size_t nt = word32(file, 0x3C);
  const uint32_t base = word32(file, nt + 24 + 28);  // OptionalHeader.ImageBase
  const uint32_t size = word32(file, nt + 24 + 56);  // OptionalHeader.SizeOfImage
  return host::formatAddress(base) + ".." + host::formatAddress(base + size);
}

/// Loads a module that must load; the test stops with the error otherwise.
inline std::unique_ptr<host::Module> loadModule(const std::string& fileName) {
  std::string error;
  auto module = host::Module::load(modulePath(fileName), error);
  EXPECT_NE(module, nullptr) << error;
  EXPECT_EQ(error, "");
  return module;
}

/// A folder of this test process's own, for files made at run time.
inline std::string scratchFolder() { return test_files::scratchFolder("gaugehost-test-"); }

}  // namespace hosttest
