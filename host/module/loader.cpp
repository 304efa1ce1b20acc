// Loading a module: the file is read by its full path and checked from its bytes first
// (pe/file_check.h), so that the loader is only handed a file it maps cleanly; then
// LoadLibraryA maps it by that full path (running its entry point) and the file it mapped is
// compared with the file checked (checked_file.h), or the host maps it itself without running
// anything; then the image's headers, export directory and records are checked before anything
// else of the module is touched.
#include "module/loader.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <utility>
#include <vector>

#include "common/file_paths.h"
#include "common/module_calls.h"
#include "common/win32_handle.h"
#include "common/windows_message.h"
#include "module/checked_file.h"
#include "pe/directory_walks.h"
#include "pe/file_check.h"
#include "pe/file_reader.h"
#include "pe/mapping.h"

namespace host {
namespace {

/// The name after the last slash; a path that ends in one (a folder) is named whole.
std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos || slash + 1 == path.size()) return path;
  return path.substr(slash + 1);
}

/// The loader maps the file and runs the module's entry point: module code.
Result<ModuleHandle> loadLibrary(const std::string& path, const std::string& fileName) {
  // Windows reports a missing dependency or a bad image through its own dialog otherwise.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  enteringModuleCode(fileName.c_str(), "entry point");
  const HMODULE handle = LoadLibraryA(path.c_str());
  const DWORD loadError = GetLastError();
  leftModuleCode();
  SetErrorMode(oldMode);
  if (!handle) return fail("LoadLibrary failed: " + windowsMessage(loadError, fileName));
  return handle;
}

}  // namespace

Result<void> ModuleLoader::mapFile(Module& module, const CheckedFile& checked, const PeView& file,
                                   bool byHand) {
  if (byHand) {
    auto mapped = HandMappedImage::map(file, kGaugeModuleFile.maxImageSize);
    if (!mapped) return mapped.failure();
    module.mapped_ = std::move(*mapped);
    module.base_ = module.mapped_->base();
    return success();
  }
  const Result<ModuleHandle> handle = loadLibrary(module.path_, module.fileName_);
  if (!handle) return handle.failure();
  module.handle_ = *handle;
  module.base_ = reinterpret_cast<uintptr_t>(module.handle_);
  return loadedFromCheckedFile(module.handle_, checked);
}

Result<void> ModuleLoader::readImage(Module& module) {
  // The headers are mapped at the base; their pages bound everything read from them.
  MEMORY_BASIC_INFORMATION info{};
  if (!VirtualQuery(reinterpret_cast<void*>(module.base_), &info, sizeof info) ||
      info.State != MEM_COMMIT)
    return fail("image: the headers are not mapped");
  const PeView headers({reinterpret_cast<const uint8_t*>(module.base_), info.RegionSize});
  if (!headers.holds(PeExtent::DosHeader) || !headers.dosSigned()) return fail("image: no MZ header");
  if (!headers.holds(PeExtent::OptionalHeader)) return fail("image: PE header outside the headers");
  if (!headers.holds(PeExtent::SectionTable)) return fail("image: section table outside the headers");
  module.headers_ = headers;
  module.imageSize_ = headers.optionalHeader().SizeOfImage;
  return success();
}

Result<std::unique_ptr<Module>> ModuleLoader::open(const std::string& path, bool byHand) {
  std::unique_ptr<Module> module(new Module);
  // The full path, so that the loader maps the file named and searches nowhere for it.
  module->path_ = fullPath(path);
  module->fileName_ = baseName(path);
  const std::string& name = module->fileName_;
  const Result<CheckedFile> checked = readCheckedFile(module->path_, name);
  if (!checked) return fail(name + ": cannot load: " + checked.reason());
  // The loader is only ever handed a file whose headers and directories are sound.
  const PeView file(checked->bytes);
  if (auto sound = checkPeFile(file, kGaugeModuleFile); !sound) return fail(name + ": " + sound.reason());
  module->preferredBase_ = file.optionalHeader().ImageBase;
  const pe::DataDirectoryEntry relocations = file.directory(pe::kBaseRelocationDirectory);
  auto words = relocatedWords(FileReader(file), relocations.VirtualAddress, relocations.Size);
  if (!words) return fail(name + ": " + words.reason());
  module->relocatedWords_ = std::move(*words);
  if (auto mapped = mapFile(*module, *checked, file, byHand); !mapped)
    return fail(name + ": cannot load: " + mapped.reason());
  for (auto step : {readImage, checkExports, checkRecords, listResources})
    if (auto r = step(*module); !r) return fail(name + ": " + r.reason());
  return module;
}

}  // namespace host
