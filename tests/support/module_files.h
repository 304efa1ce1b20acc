// Where the built modules lie, and what a test needs to know of a module file without loading it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/text_format.h"
#include "loaded_gauge.h"
#include "run/gauge_run.h"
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

/// "0x10002000": where the export `name` lies when the module file sits at its preferred base,
/// read from its export directory; "" when it exports no such name.
inline std::string exportAddress(const std::string& path, const std::string& name) {
  const std::vector<uint8_t> file = readFile(path);
  const size_t nt = word32(file, 0x3C);
  const uint32_t base = word32(file, nt + 24 + 28);  // OptionalHeader.ImageBase
  const size_t sectionCount = file[nt + 6] | file[nt + 7] << 8;  // FileHeader.NumberOfSections
  const size_t sections = nt + 24 + (file[nt + 20] | file[nt + 21] << 8);  // + SizeOfOptionalHeader
  const auto offset = [&](uint32_t rva) -> size_t {  // the file offset of an RVA
    for (size_t i = 0; i < sectionCount; ++i) {
      const size_t header = sections + 40 * i;
      const uint32_t start = word32(file, header + 12);  // VirtualAddress
      if (rva >= start && rva - start < word32(file, header + 16))  // SizeOfRawData
        return word32(file, header + 20) + (rva - start);  // PointerToRawData
    }
    return 0;
  };
  const size_t exports = offset(word32(file, nt + 24 + 96));  // DataDirectory[0].VirtualAddress
  const uint32_t nameCount = word32(file, exports + 24);  // NumberOfNames
  const size_t functions = offset(word32(file, exports + 28));  // AddressOfFunctions
  const size_t names = offset(word32(file, exports + 32));  // AddressOfNames
  const size_t ordinals = offset(word32(file, exports + 36));  // AddressOfNameOrdinals
  for (uint32_t i = 0; i < nameCount; ++i) {
    if (reinterpret_cast<const char*>(file.data() + offset(word32(file, names + 4 * i))) != name)
      continue;
    const uint32_t index = file[ordinals + 2 * i] | file[ordinals + 2 * i + 1] << 8;
    return host::formatAddress(base + word32(file, functions + 4 * index));
  }
  return "";
}

/// Loads a module that must load; the test stops with the error otherwise.
inline std::unique_ptr<host::Module> loadModule(const std::string& fileName) {
  auto module = host::Module::load(modulePath(fileName));
  EXPECT_TRUE(module.ok()) << module.reason();
  EXPECT_EQ(module.reason(), "");
  return module ? std::move(*module) : nullptr;
}

/// A folder of this test process's own, for files made at run time.
inline std::string scratchFolder() { return test_files::scratchFolder("gaugehost-test-"); }

}  // namespace hosttest
