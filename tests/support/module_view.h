// Small views of a loaded module's PE image for tests: its entry point and its sections.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline const IMAGE_NT_HEADERS32* ntHeaders(HMODULE module) {
  auto base = reinterpret_cast<const uint8_t*>(module);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
}

/// The library entry the loader calls with each notification.
inline const void* entryPoint(HMODULE module) {
  return reinterpret_cast<const uint8_t*>(module) + ntHeaders(module)->OptionalHeader.AddressOfEntryPoint;
}

inline uint32_t preferredBase(HMODULE module) { return ntHeaders(module)->OptionalHeader.ImageBase; }

/// A copy of a section's bytes as loaded, to show that a call changed nothing.
inline std::vector<uint8_t> sectionBytes(HMODULE module, const char* name) {
  auto nt = ntHeaders(module);
  auto section = IMAGE_FIRST_SECTION(nt);
  for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (std::strncmp(reinterpret_cast<const char*>(section->Name), name, 8) == 0) {
      auto start = reinterpret_cast<const uint8_t*>(module) + section->VirtualAddress;
      return {start, start + section->Misc.VirtualSize};
    }
  }
  return {};
}
