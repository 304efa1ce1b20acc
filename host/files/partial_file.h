// A file written under a temporary name beside its place (`<path>.part`) and renamed into place
// only once whole: the file is there complete or not at all, and a write that fails or is given
// up leaves nothing behind. Every failure is "<path>: cannot write: <plain words>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/result.h"
#include "common/win32_handle.h"

namespace host {

/// The temporary name the file at `path` is written under until it is whole.
std::string partialName(const std::string& path);

/// The words for a file that a commit which keeps what is there finds already there.
inline constexpr const char* kAlreadyThere = "a file of that name is already there";

/// What a commit does with a file already at the path.
enum class Existing {
  Replace,  // the new file takes its place
  Keep,  // it stays as it was, and the commit fails with kAlreadyThere
};

class PartialFile {
 public:
  PartialFile() = default;
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  /// Gives the file up if it was never committed.
  ~PartialFile();

  /// Starts the file afresh under its temporary name; whatever is at `path` stays until commit.
  Result<void> open(const std::string& path);
  /// Appends `size` bytes.
  Result<void> write(const void* data, size_t size);
  /// Writes `size` bytes over what was written at `offset`; later writes still append.
  Result<void> writeAt(uint64_t offset, const void* data, size_t size);
  /// Closes the file and renames it into place, over any file there unless `existing` keeps it;
  /// a commit that fails leaves no temporary file.
  Result<void> commit(Existing existing = Existing::Replace);
  /// Closes and removes the temporary file; nothing at `path` is touched.
  void abandon();

  /// The bytes written so far.
  uint64_t size() const { return size_; }
  const std::string& path() const { return path_; }

 private:
  Failure failed(uint32_t code) const;

  std::string path_;
  Win32Handle file_;
  uint64_t size_ = 0;
};

/// `bytes` in megabytes below a gigabyte, else in gigabytes, with one decimal: "40.1 MB",
/// "1229.6 GB" (decimal units, as disks are sold).
std::string sizeText(uint64_t bytes);

/// Fails with "<path>: cannot write: N MB free in its folder, and WHAT would need about M MB"
/// when the folder of `path` has less than `needed` bytes free; succeeds when the free space
/// cannot be told.
Result<void> checkFreeSpace(const std::string& path, uint64_t needed, const std::string& what);

}  // namespace host
