// Files written whole or not at all (partial_file.h), through Win32 so that every failure has
// its plain words (common/error_words.h).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "files/partial_file.h"

#include <cstdio>
#include <vector>

#include "common/error_words.h"

namespace host {
namespace {

/// The folder that holds `path`, as a full path ending in a backslash.
std::string folderOf(const std::string& path) {
  std::vector<char> full(MAX_PATH * 4);
  char* name = nullptr;
  const DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), &name);
  // When the buffer is too small the call returns the size it needs, so a length at or past the
  // buffer's means no path was stored; the current folder stands in.
  if (length == 0 || length >= full.size()) return ".\\";
  // Cutting at the file's own name keeps the backslash before it; name is null when the path
  // already ends in one.
  if (name) *name = 0;
  return full.data();
}

}  // namespace

std::string partialName(const std::string& path) { return path + ".part"; }

std::string sizeText(uint64_t bytes) {
  char text[32];
  // 999949999 bytes print as "999.9 MB", one byte more as "1.0 GB".
  const bool giga = bytes >= 999950000;  // what would print as 1000.0 MB
  std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(bytes) / (giga ? 1e9 : 1e6), giga ? "GB" : "MB");
  return text;
}

PartialFile::~PartialFile() { abandon(); }

Failure PartialFile::failed(uint32_t code) const {
  return fail(path_ + ": cannot write: " + fileErrorWords(partialName(path_), code));
}

Result<void> PartialFile::open(const std::string& path) {
  // Must come before path_ changes: abandon() finds a file still in hand through path_.
  abandon();
  path_ = path;
  size_ = 0;
  file_ = Win32Handle(CreateFileA(partialName(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) return failed(GetLastError());
  return success();
}

Result<void> PartialFile::write(const void* data, size_t size) {
  if (!file_) return fail(path_ + ": cannot write: the file is closed");
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // WriteFile counts in a 32-bit DWORD, so large data goes in pieces of at most 1 GiB.
    const DWORD piece = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    DWORD written = 0;
    if (!WriteFile(file_.get(), bytes, piece, &written, nullptr)) return failed(GetLastError());
    // A write that succeeds with no bytes would keep this loop going for ever, so it ends as a
    // full disk.
    if (written == 0) return failed(ERROR_DISK_FULL);
    bytes += written;
    size -= written;
    size_ += written;
  }
  return success();
}

Result<void> PartialFile::writeAt(uint64_t offset, const void* data, size_t size) {
  if (!file_) return fail(path_ + ": cannot write: the file is closed");
  const uint64_t end = size_;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN)) return failed(GetLastError());
  const Result<void> written = write(data, size);
  // write() counted the patch as growth: with 100 bytes written, patching 4 at offset 8 makes
  // size_ 104, and this sets it back to 100. The file pointer goes back too, even after a failed
  // write, so that later writes append. The patch must lie within the bytes already written.
  size_ = end;
  at.QuadPart = static_cast<LONGLONG>(end);
  if (!SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN)) return failed(GetLastError());
  return written;
}

Result<void> PartialFile::commit(Existing existing) {
  if (!file_) return fail(path_ + ": cannot write: the file is closed");
  if (!FlushFileBuffers(file_.get())) {
    const DWORD code = GetLastError();
    abandon();
    return failed(code);
  }
  file_.close();
  // With Keep the rename itself refuses a taken name, so no other program can slip in between a
  // check and the move.
  if (!MoveFileExA(partialName(path_).c_str(), path_.c_str(),
                   existing == Existing::Replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
    const DWORD code = GetLastError();
    const bool there = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    // Put into words before abandon(), which clears path_.
    const Failure why = fail(path_ + ": cannot write: " + (there ? kAlreadyThere : fileErrorWords(path_, code)));
    abandon();
    return why;
  }
  // An empty path_ means no file is in hand, so the destructor's abandon() does nothing.
  path_.clear();
  return success();
}

void PartialFile::abandon() {
  if (path_.empty()) return;
  file_.close();
  DeleteFileA(partialName(path_).c_str());
  path_.clear();
}

Result<void> checkFreeSpace(const std::string& path, uint64_t needed, const std::string& what) {
  ULARGE_INTEGER available{};
  // The figure is what this user may still use, which a quota can make less than the disk's free
  // space.
  if (!GetDiskFreeSpaceExA(folderOf(path).c_str(), &available, nullptr, nullptr)) return success();
  if (available.QuadPart >= needed) return success();
  return fail(path + ": cannot write: " + sizeText(available.QuadPart) + " free in its folder, and " + what +
              " would need about " + sizeText(needed));
}

}  // namespace host
