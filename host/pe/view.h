// The headers of a 32-bit PE module, located once in a span of bytes (a module file, or the
// header pages of a mapped image): each part is bounded by the span before it is copied out,
// and every later read of the headers goes through the view. What the headers must hold, and
// the one-line errors, are the readers' part: the view says only how far the headers lie
// inside the bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pe/format.h"

namespace host {

/// How far the headers lie whole inside the bytes, in the order a loader reads them; each part
/// is looked for only when the one before it is whole.
enum class PeExtent : uint8_t {
  Nothing,
  DosHeader,  // the 64-byte DOS header
  Signature,  // the four bytes at e_lfanew
  FileHeader,  // the file header and the optional header's Magic
  OptionalHeader,  // all SizeOfOptionalHeader bytes
  SectionTable,  // NumberOfSections section headers after them
};

/// A section as its header gives it.
struct PeSection {
  uint32_t index = 0;  // in the section table
  std::string name;  // the stored name up to its first NUL: at most 8 bytes, not checked
  uint32_t rva = 0;  // VirtualAddress
  uint32_t memorySize = 0;  // its size in memory: VirtualSize, or SizeOfRawData when that is 0
  uint32_t rawSize = 0;  // SizeOfRawData
  uint32_t rawPointer = 0;  // PointerToRawData
  uint32_t characteristics = 0;

  uint64_t memoryEnd() const { return uint64_t{rva} + memorySize; }
  /// How much of its memory, from its start, comes from the file.
  uint32_t fileSize() const { return rawSize < memorySize ? rawSize : memorySize; }
  uint64_t fileEnd() const { return uint64_t{rva} + fileSize(); }  // an RVA
  /// How much of the file a loader maps at its start: whole pages, so the raw data past its
  /// memory size up to the end of that page too; the rest of its memory is zero.
  uint32_t mappedFileSize() const {
    const uint64_t pages = (uint64_t{memorySize} + 0xFFF) & ~uint64_t{0xFFF};
    return rawSize < pages ? rawSize : static_cast<uint32_t>(pages);
  }
  bool readable() const { return characteristics & pe::kSectionRead; }
  bool writable() const { return characteristics & pe::kSectionWrite; }
  bool executable() const { return characteristics & pe::kSectionExecute; }
};

class PeView {
 public:
  PeView() = default;
  /// Locates the headers in `bytes`, which outlive the view.
  explicit PeView(std::span<const uint8_t> bytes);

  std::span<const uint8_t> bytes() const { return bytes_; }
  PeExtent extent() const { return extent_; }
  bool holds(PeExtent part) const { return extent_ >= part; }

  /// Valid from the extent DosHeader on.
  bool dosSigned() const { return dos_.e_magic == pe::kDosSignature; }
  uint32_t peOffset() const { return dos_.e_lfanew; }
  /// From the extent Signature on.
  bool peSigned() const { return signature_ == pe::kPeSignature; }
  /// From the extent FileHeader on.
  const pe::FileHeader& fileHeader() const { return file_; }
  uint16_t optionalMagic() const { return magic_; }
  /// The optional header's bytes the bytes hold, at most SizeOfOptionalHeader of them; the rest
  /// read as 0.
  const pe::OptionalHeader32& optionalHeader() const { return optional_; }
  /// Where the section table starts and ends in the bytes; from the extent FileHeader on. The
  /// end may lie past the bytes.
  uint64_t sectionTableOffset() const { return tableOffset_; }
  uint64_t sectionTableEnd() const;

  /// Data directory entry `index`; none (all 0) past NumberOfRvaAndSizes.
  pe::DataDirectoryEntry directory(uint32_t index) const;
  /// Every section, in table order; empty below the extent SectionTable.
  const std::vector<PeSection>& sections() const { return sections_; }

 private:
  bool inBytes(uint64_t offset, uint64_t size) const { return offset + size <= bytes_.size(); }
  template <typename T>
  T copyAt(uint64_t offset, uint64_t available) const;
  void locateHeaders();
  void readSections();

  std::span<const uint8_t> bytes_;
  PeExtent extent_ = PeExtent::Nothing;
  pe::DosHeader dos_{};
  uint32_t signature_ = 0;
  pe::FileHeader file_{};
  uint16_t magic_ = 0;
  pe::OptionalHeader32 optional_{};
  uint64_t tableOffset_ = 0;
  std::vector<PeSection> sections_;
};

}  // namespace host
