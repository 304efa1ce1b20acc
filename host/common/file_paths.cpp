// Full paths and their Linux names (file_paths.h).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "common/file_paths.h"

#include <vector>

namespace host {

// Resolves names through the ANSI Windows calls and hands back a usable string on failure instead
// of an error. unixPath starts from fullPath, so a relative name is settled against the current
// folder before it is mapped.
std::string fullPath(const std::string& path) {
  if (path.empty()) return path;
  std::vector<char> full(MAX_PATH);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;
    if (length < full.size()) return std::string(full.data(), length);
    // When the buffer is too short, the call returns the size it needs, so the second attempt has
    // room for the whole path.
    full.resize(length + 1);
  }
  return path;
}

std::string programFolder() {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  const std::string path = length > 0 && length < sizeof self ? std::string(self, length) : std::string();
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return "";
  // The root keeps its separator: "Z:\\" rather than "Z:".
  return path.substr(0, slash == 0 || (slash == 2 && path[1] == ':') ? slash + 1 : slash);
}

std::string unixPath(const std::string& path) {
  using ToUnix = char*(CDECL*)(const WCHAR*);
  // Looked up once per process; only Wine's kernel32 exports this function, so elsewhere the
  // pointer is null and the Windows path is returned.
  static const auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  const std::string full = fullPath(path);
  if (!toUnix) return full;
  const int wideLength = MultiByteToWideChar(CP_ACP, 0, full.c_str(), -1, nullptr, 0);
  if (wideLength <= 0) return full;
  std::vector<WCHAR> wide(static_cast<size_t>(wideLength));
  if (!MultiByteToWideChar(CP_ACP, 0, full.c_str(), -1, wide.data(), wideLength)) return full;
  char* unix = toUnix(wide.data());
  if (!unix) return full;
  std::string out = unix;
  // Wine allocates the name on the process heap, so it is freed there, after the copy into `out`.
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

}  // namespace host
