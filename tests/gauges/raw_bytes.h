// Reading a loaded module's records as the host does: raw little-endian fields at byte offsets,
// so a field that moved shows up as a wrong value at its offset.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace raw {

inline uint32_t u32(uintptr_t record, size_t offset) {
  uint32_t value;
  std::memcpy(&value, reinterpret_cast<const void*>(record + offset), sizeof value);
  return value;
}

inline int32_t i32(uintptr_t record, size_t offset) {
  return static_cast<int32_t>(u32(record, offset));
}

/// The bit pattern of the double at `offset`.
inline uint64_t f64(uintptr_t record, size_t offset) {
  uint64_t value;
  std::memcpy(&value, reinterpret_cast<const void*>(record + offset), sizeof value);
  return value;
}

inline uintptr_t pointer(uintptr_t record, size_t offset) { return u32(record, offset); }

inline uint64_t bits(double value) { return std::bit_cast<uint64_t>(value); }

/// True when the `size` bytes at `offset` are all zero.
inline bool zero(uintptr_t record, size_t offset, size_t size) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(record + offset);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

/// A copy of every writable section of a loaded module, to see which bytes a call changed.
class WritableSnapshot {
 public:
  explicit WritableSnapshot(uintptr_t base) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
      if (!(section->Characteristics & IMAGE_SCN_MEM_WRITE)) continue;
      const uintptr_t start = base + section->VirtualAddress;
      const auto* bytes = reinterpret_cast<const uint8_t*>(start);
      ranges_.push_back({start, std::vector<uint8_t>(bytes, bytes + section->Misc.VirtualSize)});
    }
  }

  /// Addresses of the bytes that differ between this snapshot and `later`.
  std::vector<uintptr_t> changedBytes(const WritableSnapshot& later) const {
    std::vector<uintptr_t> changed;
    for (size_t r = 0; r < ranges_.size(); ++r)
      for (size_t i = 0; i < ranges_[r].bytes.size(); ++i)
        if (ranges_[r].bytes[i] != later.ranges_[r].bytes[i]) changed.push_back(ranges_[r].start + i);
    return changed;
  }

  /// The `size` bytes at `address` as they were when the snapshot was taken; empty when they do
  /// not lie in a writable section.
  std::vector<uint8_t> bytesAt(uintptr_t address, size_t size) const {
    for (const Range& range : ranges_)
      if (address >= range.start && address + size <= range.start + range.bytes.size()) {
        const uint8_t* first = range.bytes.data() + (address - range.start);
        return std::vector<uint8_t>(first, first + size);
      }
    return {};
  }

 private:
  struct Range {
    uintptr_t start;
    std::vector<uint8_t> bytes;
  };
  std::vector<Range> ranges_;
};

}  // namespace raw
