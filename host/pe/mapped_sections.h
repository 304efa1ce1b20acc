// The section table of an image that the system's loader mapped, read where the loader put it:
// which section holds an address, and whether that section is code. Exception handlers ask it
// of the image a fault lies in, so it allocates nothing, and it reads only memory that its
// caller has found readable (the image may be damaged, or unmapped under it).
#pragma once

#include <cstdint>

namespace host {

/// Whether committed, readable memory holds [address, address + size). Allocates nothing.
using ReadableMemory = bool (*)(uint32_t address, uint32_t size);

/// What the mapped section table says of an address in the image.
enum class MappedSection : uint8_t {
  Unread,  // the headers or the table cannot be read, or lie where no loader would put them
  None,  // no section holds it
  Code,  // an executable section holds it
  Data,  // a section that is not executable holds it
};

/// The section that holds `rva` in the image mapped at `base`, by the headers and the section
/// table mapped with it. A table of more than `mostSections` entries is not read: a loader
/// refuses it.
MappedSection mappedSectionAt(uint32_t base, uint32_t rva, uint32_t mostSections, ReadableMemory readable);

}  // namespace host
