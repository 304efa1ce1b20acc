// Reading the checked module file and comparing it with the file the loader mapped
// (checked_file.h). Both files are named to the user by their Linux paths.
#include "module/checked_file.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "common/file_paths.h"
#include "common/windows_message.h"

namespace host {
namespace {

// A gauge module is a few kilobytes; a file past this is no module, whatever it holds.
constexpr int64_t kLargestModuleFile = 64 << 20;

/// Why the file at the full path `path` cannot be opened, in the words a user needs: where a
/// missing file was looked for, and a folder named as one.
std::string openFailure(const std::string& path, const std::string& fileName, DWORD code) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "is a folder";
  const std::string folder = folderOf(path);
  if (code == ERROR_FILE_NOT_FOUND) return "no such file (looked in " + unixPath(folder) + ")";
  if (code == ERROR_PATH_NOT_FOUND)
    return "no such file (looked in " + unixPath(folder) + ", a folder that is not there)";
  return windowsMessage(code, fileName);
}

Result<FileIdentity> identityOf(HANDLE file, const std::string& fileName) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return fail(windowsMessage(GetLastError(), fileName));
  return FileIdentity{.volume = info.dwVolumeSerialNumber,
                      .index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

/// The open file's bytes, whole.
Result<std::vector<uint8_t>> bytesOf(HANDLE file, const std::string& fileName) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return fail(windowsMessage(GetLastError(), fileName));
  if (size.QuadPart > kLargestModuleFile)
    return fail("not a gauge module: " + std::to_string(size.QuadPart) + " bytes");
  std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!bytes.empty() &&
      !(ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size()))
    return fail(windowsMessage(GetLastError(), fileName));
  return bytes;
}

/// The full path of the file the loader mapped `loaded` from.
Result<std::string> loadedPath(ModuleHandle loaded, const std::string& fileName) {
  std::vector<char> name(MAX_PATH);
  while (true) {
    const DWORD length = GetModuleFileNameA(loaded, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return fail("the loader does not say which file it mapped: " +
                                 windowsMessage(GetLastError(), fileName));
    if (length < name.size()) return std::string(name.data(), length);
    if (name.size() >= 32768) return fail("the loader names the file it mapped with too long a path");
    name.resize(name.size() * 2);
  }
}

}  // namespace

Result<CheckedFile> readCheckedFile(const std::string& path, const std::string& fileName) {
  CheckedFile checked;
  checked.path = path;
  checked.fileName = fileName;
  // Shared for reading only, so the loader can map it and nothing rewrites it meanwhile.
  checked.handle = Win32Handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!checked.handle) return fail(openFailure(path, fileName, GetLastError()));
  auto identity = identityOf(checked.handle.get(), fileName);
  if (!identity) return identity.failure();
  checked.identity = *identity;
  auto bytes = bytesOf(checked.handle.get(), fileName);
  if (!bytes) return bytes.failure();
  checked.bytes = std::move(*bytes);
  return checked;
}

Result<void> loadedFromCheckedFile(ModuleHandle loaded, const CheckedFile& checked) {
  const Result<std::string> mappedPath = loadedPath(loaded, checked.fileName);
  if (!mappedPath) return mappedPath.failure();
  const std::string mapped = unixPath(*mappedPath), wanted = unixPath(checked.path);
  const Win32Handle file(CreateFileA(mappedPath->c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return fail("the loader mapped " + mapped + ", which the host cannot open to compare with " +
                         wanted + ": " + windowsMessage(GetLastError(), mapped));
  const Result<FileIdentity> identity = identityOf(file.get(), mapped);
  if (!identity) return identity.failure();
  if (*identity != checked.identity)
    return fail("the loader mapped " + mapped + ", not the file the host checked, " + wanted);
  const Result<std::vector<uint8_t>> bytes = bytesOf(file.get(), mapped);
  if (!bytes) return bytes.failure();
  if (*bytes != checked.bytes)
    return fail("the loader mapped " + mapped + ", whose bytes are no longer those the host checked");
  return success();
}

}  // namespace host
