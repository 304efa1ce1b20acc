// Reading a module file by RVA the way a loader finds the bytes, before anything maps it: each
// read is bounded first by the image, then by the headers or the file bytes of one section,
// and a read that is not bounded gets one line naming the field that gave the address. Used
// by the file check only after its section table has been checked.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "common/result.h"
#include "pe/view.h"

namespace host {

/// How the file check writes a field's value: "0x1F".
std::string fileHex(uint64_t value);

class FileReader {
 public:
  explicit FileReader(const PeView& file) : file_(file), bytes_(file.bytes()) {}

  const PeView& file() const { return file_; }
  const pe::OptionalHeader32& optional() const { return file_.optionalHeader(); }
  size_t fileSize() const { return bytes_.size(); }
  bool inFile(uint64_t offset, uint64_t size) const { return offset + size <= bytes_.size(); }

  /// The bytes at a file offset; 0 where they lie past the end of the file.
  template <typename T>
  T at(uint64_t offset) const {
    T value{};
    if (offset <= bytes_.size() && sizeof(T) <= bytes_.size() - offset)
      std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    return value;
  }

  /// The section whose memory holds [rva, rva + size), or nullptr.
  const PeSection* sectionOf(uint64_t rva, uint64_t size = 1) const;
  /// The section's name with '?' for each byte that is not printable: ".data".
  static std::string shortName(const PeSection& section);
  /// "SectionHeader[1] (.data)".
  static std::string sectionName(const PeSection& section);

  /// The file offset of [rva, rva + size) when those bytes come from the file.
  Result<size_t> fileBytes(uint64_t rva, uint64_t size, const std::string& field) const;
  template <typename T>
  Result<T> read(uint64_t rva, const std::string& field) const {
    const Result<size_t> offset = fileBytes(rva, sizeof(T), field);
    if (!offset) return offset.failure();
    return at<T>(*offset);
  }
  /// A NUL-terminated string in the file bytes of the headers or of one section.
  Result<void> string(uint64_t rva, const std::string& field) const;
  /// The RVA of an absolute address that the loader reads or writes `size` bytes at.
  Result<uint32_t> rvaOf(uint64_t va, uint32_t size, const std::string& field) const;
  /// An absolute address in a section of code.
  Result<void> code(uint64_t va, const std::string& field) const;
  /// An absolute address of a word that `writer` writes, in a writable section.
  Result<void> writableWord(uint64_t va, const std::string& field, const char* writer) const;

 private:
  const PeView& file_;
  std::span<const uint8_t> bytes_;
};

}  // namespace host
