// A module file mapped by the host itself, without the operating system's loader, so that the
// host can read a module's records without ever running its code: the headers and each
// section's bytes copied to where a loader would place them, the rest of the image zero, the
// base relocations applied, and then the whole image made read-only. Nothing in it ever runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/result.h"
#include "pe/view.h"

namespace host {

class HandMappedImage {
 public:
  /// Maps the module file `file` views, which must have passed checkPeFile: at its preferred
  /// base when that address range is free, else wherever the system places it, relocated to
  /// there. Fails when no memory can be had, when the image is larger than `maxImageSize`, or
  /// with the field when the layout or a relocation would reach past the file or the image.
  static Result<std::unique_ptr<HandMappedImage>> map(const PeView& file, uint32_t maxImageSize);
  ~HandMappedImage();
  HandMappedImage(const HandMappedImage&) = delete;
  HandMappedImage& operator=(const HandMappedImage&) = delete;

  uintptr_t base() const { return base_; }
  uintptr_t preferredBase() const { return preferredBase_; }
  uint32_t size() const { return size_; }

 private:
  HandMappedImage() = default;
  Result<void> copyFile(const PeView& file);
  Result<void> relocate(const PeView& file);
  /// The words one block names, from its `entries` as the file holds them.
  Result<void> relocateBlock(const pe::BaseRelocation& block, const uint8_t* entries,
                             const pe::DataDirectoryEntry& directory, uint32_t delta,
                             const std::string& name);

  uintptr_t base_ = 0;
  uintptr_t preferredBase_ = 0;
  uint32_t size_ = 0;
};

}  // namespace host
