// The checked module image: how it is opened and let go of, and the bounds by which the host
// checks every address that module code hands it.
#include "module/image.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

#include "common/module_calls.h"
#include "module/loader.h"
#include "pe/mapping.h"

namespace host {
namespace {

/// Where a loader's mapping of a section ends: its memory rounded up to whole pages.
uint64_t pagesEnd(const PeSection& section) {
  return (section.memoryEnd() + 0xFFFu) & ~uint64_t{0xFFF};
}

}  // namespace

Result<std::unique_ptr<Module>> Module::load(const std::string& path) {
  return ModuleLoader::open(path, false);
}

Result<std::unique_ptr<Module>> Module::map(const std::string& path) {
  return ModuleLoader::open(path, true);
}

Module::~Module() {
  if (!handle_) return;
  enteringModuleCode(fileName_.c_str(), "entry point");
  FreeLibrary(handle_);
  leftModuleCode();
}

bool Module::readable(uintptr_t address, size_t size) const {
  const uintptr_t base = this->base();
  if (address < base || size > imageSize_ || address - base > imageSize_ - size) return false;
  uintptr_t at = address;
  const uintptr_t end = address + size;
  do {
    MEMORY_BASIC_INFORMATION info{};
    if (!VirtualQuery(reinterpret_cast<void*>(at), &info, sizeof info)) return false;
    if (info.State != MEM_COMMIT || (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) ||
        info.Protect == 0)
      return false;
    at = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
  } while (at < end);
  return true;
}

bool Module::writable(uintptr_t address, size_t size) const {
  // Judged by the sections a loader maps writable (whole pages), so that a hand-mapped
  // image, which is read-only, answers as the loaded module would.
  if (!readable(address, size)) return false;
  const uint64_t first = address - base(), last = first + size;
  for (uint64_t at = first; at < last;) {
    const PeSection* holder = nullptr;
    for (const PeSection& s : headers_.sections())
      if (at >= s.rva && at < pagesEnd(s)) holder = &s;
    if (!holder || !holder->writable()) return false;
    at = pagesEnd(*holder);
  }
  return true;
}

bool Module::executable(uintptr_t address) const {
  if (!readable(address, 1)) return false;
  const uintptr_t rva = address - base();
  for (const PeSection& s : headers_.sections())
    if (rva >= s.rva && rva < s.memoryEnd()) return s.executable();
  return false;
}

bool Module::relocated(uintptr_t address) const {
  if (address < base() || address - base() >= imageSize_) return false;
  const auto rva = static_cast<uint32_t>(address - base());
  return std::binary_search(relocatedWords_.begin(), relocatedWords_.end(), rva);
}

}  // namespace host
