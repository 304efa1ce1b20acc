// Reading a mapped image's section table in place: the DOS header, the PE headers at e_lfanew,
// then the table after the optional header, each copied out only once it is found readable.
#include "pe/mapped_sections.h"

#include <cstring>

#include "pe/format.h"

namespace host {
namespace {

/// The PE headers of a mapped image: its signature, the file header and the optional header.
constexpr uint32_t kPeHeadersSize = sizeof(uint32_t) + sizeof(pe::FileHeader) + sizeof(pe::OptionalHeader32);
/// Where the optional header starts in the PE headers.
constexpr uint32_t kOptionalHeaderOffset = sizeof(uint32_t) + sizeof(pe::FileHeader);

/// The record at `address`, which the caller found readable.
template <typename Record>
Record copyAt(uint32_t address) {
  Record record;
  std::memcpy(&record, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), sizeof record);
  return record;
}

}  // namespace

MappedSection mappedSectionAt(uint32_t base, uint32_t rva, uint32_t mostSections, ReadableMemory readable) {
  if (!readable(base, sizeof(pe::DosHeader))) return MappedSection::Unread;
  const auto dos = copyAt<pe::DosHeader>(base);
  // The loader maps the headers in the image's first page.
  const uint32_t headers = base + dos.e_lfanew;
  if (dos.e_lfanew > pe::kPageSize || !readable(headers, kPeHeadersSize)) return MappedSection::Unread;
  const auto file = copyAt<pe::FileHeader>(headers + sizeof(uint32_t));
  const uint32_t count = file.NumberOfSections;
  const uint32_t table = headers + kOptionalHeaderOffset + file.SizeOfOptionalHeader;
  if (count > mostSections || !readable(table, count * sizeof(pe::SectionHeader))) return MappedSection::Unread;
  for (uint32_t i = 0; i < count; ++i) {
    const auto section = copyAt<pe::SectionHeader>(table + i * sizeof(pe::SectionHeader));
    if (rva >= section.VirtualAddress && rva - section.VirtualAddress < pe::memorySize(section))
      return section.Characteristics & pe::kSectionExecute ? MappedSection::Code : MappedSection::Data;
  }
  return MappedSection::None;
}

}  // namespace host
