// Loading a module: the file is read and checked from its bytes first (module_file_check.h), so
// that the loader is only handed a file it maps cleanly; then LoadLibraryA maps it (running its
// entry point), or the host maps it itself without running anything; then the image's headers,
// export directory and records are checked before anything else of the module is touched.
#include <cstring>
#include <fstream>

#include "common/text_format.h"
#include "module/module_calls.h"
#include "module/module_file_check.h"
#include "module/module_loader.h"
#include "module/module_mapping.h"

namespace host {
namespace {

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string windowsMessage(DWORD code, const std::string& fileName) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "no such file";
    case ERROR_ACCESS_DENIED: return "permission denied";
    default: break;
  }
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length ? std::string(text, length) : std::string();
  if (text) LocalFree(text);
  for (size_t at = message.find('%'); at != std::string::npos; at = message.find('%', at)) {
    const size_t digits = message.find_first_not_of("0123456789", at + 1);
    if (digits == at + 1) {
      ++at;
      continue;
    }
    message.replace(at, (digits == std::string::npos ? message.size() : digits) - at, fileName);
    at += fileName.size();
  }
  for (char& c : message)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  while (!message.empty() && (message.back() == ' ' || message.back() == '.')) message.pop_back();
  // Codes with the top bit set are status codes, which read in hex (0xC0000096).
  char number[24];
  std::snprintf(number, sizeof number, code >= 0x80000000u ? "0x%08lX" : "%lu", code);
  return (message.empty() ? "error" : message) + " (Windows error " + number + ")";
}

namespace {

struct LoadError {
  std::string message;
};

std::vector<uint8_t> readModuleFile(const std::string& path, const std::string& fileName) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw LoadError{windowsMessage(GetLastError(), fileName)};
  std::vector<uint8_t> bytes;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != 0;
  if (ok && size.QuadPart > (64 << 20)) {
    CloseHandle(file);
    throw LoadError{"not a gauge module: " + std::to_string(size.QuadPart) + " bytes"};
  }
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got,
                                    nullptr) && got == bytes.size());
  }
  const DWORD readError = GetLastError();
  CloseHandle(file);
  if (!ok) throw LoadError{windowsMessage(readError, fileName)};
  return bytes;
}

}  // namespace

void ModuleLoader::readImage(Module& module) {
  const uintptr_t base = module.base();
  // The headers are mapped at the base; their size bounds everything read from them.
  MEMORY_BASIC_INFORMATION info{};
  if (!VirtualQuery(reinterpret_cast<void*>(base), &info, sizeof info) ||
      info.State != MEM_COMMIT)
    fail("image: the headers are not mapped");
  const size_t mapped = info.RegionSize;
  auto inHeaders = [&](size_t offset, size_t size) { return offset <= mapped && size <= mapped - offset; };
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (!inHeaders(0, sizeof *dos) || dos->e_magic != IMAGE_DOS_SIGNATURE) fail("image: no MZ header");
  const size_t ntOffset = static_cast<uint32_t>(dos->e_lfanew);
  if (!inHeaders(ntOffset, sizeof(IMAGE_NT_HEADERS32))) fail("image: PE header outside the headers");
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + ntOffset);
  module.imageSize_ = nt->OptionalHeader.SizeOfImage;
  const size_t tableOffset = ntOffset + 4 + sizeof(IMAGE_FILE_HEADER) + nt->FileHeader.SizeOfOptionalHeader;
  const size_t count = nt->FileHeader.NumberOfSections;
  if (!inHeaders(tableOffset, count * sizeof(IMAGE_SECTION_HEADER)))
    fail("image: section table outside the headers");
  const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(base + tableOffset);
  for (size_t i = 0; i < count; ++i) {
    const IMAGE_SECTION_HEADER& s = sections[i];
    const uint32_t size = s.Misc.VirtualSize ? s.Misc.VirtualSize : s.SizeOfRawData;
    char name[IMAGE_SIZEOF_SHORT_NAME + 1] = {};
    std::memcpy(name, s.Name, IMAGE_SIZEOF_SHORT_NAME);
    module.sections_.push_back({s.VirtualAddress, s.VirtualAddress + size, s.Characteristics, name});
  }
}

std::unique_ptr<Module> ModuleLoader::open(const std::string& path, bool byHand,
                                           std::string& error) {
  std::unique_ptr<Module> module(new Module);
  module->path_ = path;
  module->fileName_ = baseName(path);
  try {
    const std::vector<uint8_t> bytes = readModuleFile(path, module->fileName_);
    // The loader is only ever handed a file whose headers and directories are sound.
    const std::string problem = checkModuleFile(bytes);
    if (!problem.empty()) {
      error = module->fileName_ + ": " + problem;
      return nullptr;
    }
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    uint32_t preferredBase;
    std::memcpy(&preferredBase, bytes.data() + dos->e_lfanew + 4 + sizeof(IMAGE_FILE_HEADER) +
                                    offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase), 4);
    module->preferredBase_ = preferredBase;
    if (byHand) {
      std::string mapError;
      module->mapped_ = HandMappedImage::map(bytes, mapError);
      if (!module->mapped_) throw LoadError{mapError};
      module->base_ = module->mapped_->base();
    } else {
      // Windows reports a missing dependency or a bad image through its own dialog otherwise.
      const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
      // The loader runs the module's entry point: module code.
      enteringModuleCode(module->fileName_.c_str(), "entry point");
      module->handle_ = LoadLibraryA(path.c_str());
      const DWORD loadError = GetLastError();
      leftModuleCode();
      SetErrorMode(oldMode);
      if (!module->handle_)
        throw LoadError{"LoadLibrary failed: " + windowsMessage(loadError, module->fileName_)};
      module->base_ = reinterpret_cast<uintptr_t>(module->handle_);
    }
  } catch (const LoadError& e) {
    error = module->fileName_ + ": cannot load: " + e.message;
    return nullptr;
  }
  try {
    readImage(*module);
    checkExports(*module);
    checkRecords(*module);
    listResources(*module);
  } catch (const CheckError& e) {
    error = module->fileName_ + ": " + e.message;
    return nullptr;
  }
  return module;
}

std::unique_ptr<Module> Module::load(const std::string& path, std::string& error) {
  return ModuleLoader::open(path, false, error);
}

std::unique_ptr<Module> Module::map(const std::string& path, std::string& error) {
  return ModuleLoader::open(path, true, error);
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
  const uintptr_t first = address - base(), last = first + size;
  for (uintptr_t at = first; at < last;) {
    const Section* holder = nullptr;
    for (const Section& s : sections_)
      if (at >= s.start && at < ((s.end + 0xFFFu) & ~uintptr_t{0xFFF})) holder = &s;
    if (!holder || !(holder->characteristics & IMAGE_SCN_MEM_WRITE)) return false;
    at = (holder->end + 0xFFFu) & ~uintptr_t{0xFFF};
  }
  return true;
}

bool Module::executable(uintptr_t address) const {
  if (!readable(address, 1)) return false;
  const uintptr_t rva = address - base();
  for (const Section& s : sections_)
    if (rva >= s.start && rva < s.end) return (s.characteristics & IMAGE_SCN_MEM_EXECUTE) != 0;
  return false;
}

// ---------------------------------------------------------------------------------------------

std::string ImageChecks::imageRange() const {
  return formatAddress(module_.base()) + ".." + formatAddress(module_.base() + module_.imageSize());
}

void ImageChecks::record(uintptr_t address, size_t size, const std::string& field,
                         const char* what) const {
  if (address == 0) fail(field + ": NULL");
  if (!module_.readable(address, 1))
    fail(field + ": " + formatAddress(address) + " lies outside the image " + imageRange());
  if (!module_.readable(address, size))
    fail(field + ": " + what + " of " + std::to_string(size) + " bytes at " +
         formatAddress(address) + " runs past the end of the image " + imageRange());
}

void ImageChecks::writableRecord(uintptr_t address, size_t size, const std::string& field,
                                 const char* what) const {
  record(address, size, field, what);
  if (!module_.writable(address, size))
    fail(field + ": " + what + " at " + formatAddress(address) +
         " lies in read-only memory, but the host writes into it");
}

void ImageChecks::function(uintptr_t address, const std::string& field) const {
  if (address == 0) fail(field + ": NULL");
  if (!module_.readable(address, 1))
    fail(field + ": " + formatAddress(address) + " lies outside the image " + imageRange());
  if (!module_.executable(address))
    fail(field + ": " + formatAddress(address) + " is not in an executable section");
}

std::string ImageChecks::string(uintptr_t address, const std::string& field) const {
  record(address, 1, field, "string");
  std::string text;
  for (uintptr_t at = address;; ++at) {
    if (!module_.readable(at, 1))
      fail(field + ": string at " + formatAddress(address) + " runs past the end of the image");
    const char c = *reinterpret_cast<const char*>(at);
    if (c == 0) return text;
    if (c < 0x20 || c > 0x7E) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(static_cast<uint8_t>(c)));
      fail(field + ": the string at " + formatAddress(address) + " holds byte " + code +
           ", which is not printable text");
    }
    text += c;
  }
}

}  // namespace host
