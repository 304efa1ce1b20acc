// A built module file's bytes, and where its records lie in them, found through the host's PE
// view of the file itself: a damage said by what it does ("the export directory's RVA past the
// image", "the first relocation block's entry[1] made a copy of its entry[0]") lands on the same
// structure in every module set's build, whatever its layout, and the expected line is written
// with that file's own numbers.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "pe/format.h"
#include "pe/view.h"

namespace hosttest {

namespace pe = host::pe;

class ModuleBytes {
 public:
  explicit ModuleBytes(std::vector<uint8_t> fileBytes) : bytes(std::move(fileBytes)) {}

  std::vector<uint8_t> bytes;

  /// The headers as they stand, located afresh: after a patch too.
  host::PeView view() const { return host::PeView(bytes); }

  // Records, read and written whole at a file offset.
  template <typename Record>
  Record read(size_t offset) const {
    Record record{};
    if (offset + sizeof record > bytes.size()) {
      ADD_FAILURE() << "a record at file offset " << offset << " runs past the file";
      return record;
    }
    std::memcpy(&record, &bytes[offset], sizeof record);
    return record;
  }
  template <typename Record>
  void write(size_t offset, const Record& record) {
    if (offset + sizeof record > bytes.size()) {
      ADD_FAILURE() << "a record at file offset " << offset << " runs past the file";
      return;
    }
    std::memcpy(&bytes[offset], &record, sizeof record);
  }
  /// Reads the record at `offset`, lets `change` set its fields by name, writes it back.
  template <typename Record, typename Change>
  void edit(size_t offset, Change change) {
    Record record = read<Record>(offset);
    change(record);
    write(offset, record);
  }
  uint32_t get32(size_t offset) const { return read<uint32_t>(offset); }
  uint16_t get16(size_t offset) const { return read<uint16_t>(offset); }
  void put32(size_t offset, uint32_t value) { write(offset, value); }
  void put16(size_t offset, uint16_t value) { write(offset, value); }

  // Where the headers lie in the file.
  size_t fileHeaderAt() const { return view().peOffset() + 4; }
  size_t optionalHeaderAt() const { return fileHeaderAt() + sizeof(pe::FileHeader); }
  size_t sectionHeaderAt(uint32_t index) const {
    return static_cast<size_t>(view().sectionTableOffset()) + sizeof(pe::SectionHeader) * index;
  }
  size_t directoryAt(uint32_t index) const {
    return optionalHeaderAt() + offsetof(pe::OptionalHeader32, DataDirectory) +
           sizeof(pe::DataDirectoryEntry) * index;
  }
  template <typename Change>
  void editFileHeader(Change change) { edit<pe::FileHeader>(fileHeaderAt(), change); }
  template <typename Change>
  void editOptionalHeader(Change change) { edit<pe::OptionalHeader32>(optionalHeaderAt(), change); }
  template <typename Change>
  void editSection(uint32_t index, Change change) { edit<pe::SectionHeader>(sectionHeaderAt(index), change); }
  void setDirectory(uint32_t index, uint32_t rva, uint32_t size) {
    write(directoryAt(index), pe::DataDirectoryEntry{.VirtualAddress = rva, .Size = size});
  }

  // The file's own numbers.
  pe::FileHeader fileHeader() const { return view().fileHeader(); }
  pe::OptionalHeader32 optional() const { return view().optionalHeader(); }
  uint32_t imageBase() const { return optional().ImageBase; }
  uint32_t imageSize() const { return optional().SizeOfImage; }
  pe::DataDirectoryEntry directory(uint32_t index) const { return view().directory(index); }
  std::vector<host::PeSection> sections() const { return view().sections(); }
  host::PeSection section(uint32_t index) const { return sections().at(index); }

  /// The file offset of an RVA inside a section's file bytes.
  size_t at(uint32_t rva) const {
    for (const host::PeSection& s : sections())
      if (rva >= s.rva && rva - s.rva < s.rawSize) return s.rawPointer + (rva - s.rva);
    ADD_FAILURE() << "RVA " << rva << " is in no section's file bytes";
    return 0;
  }
  /// The section whose memory holds `rva`.
  host::PeSection sectionOf(uint32_t rva) const {
    for (const host::PeSection& s : sections())
      if (rva >= s.rva && rva < s.memoryEnd()) return s;
    ADD_FAILURE() << "RVA " << rva << " is in no section";
    return {};
  }

  // Sections by what they hold.
  /// The code: the section the entry point lies in.
  host::PeSection code() const { return sectionOf(optional().AddressOfEntryPoint); }
  /// The module's records: the first writable section.
  host::PeSection data() const { return firstWhere([](const host::PeSection& s) { return s.writable(); }); }
  /// The first section that neither the loader nor the code may write.
  host::PeSection readOnly() const {
    return firstWhere([](const host::PeSection& s) { return !s.writable() && !s.executable(); });
  }
  host::PeSection resources() const { return sectionOf(directory(pe::kResourceDirectory).VirtualAddress); }
  host::PeSection last() const { return sections().back(); }
  /// "SectionHeader[1] (.data)", as a line names a section.
  static std::string named(const host::PeSection& s) {
    return "SectionHeader[" + std::to_string(s.index) + "] (" + s.name + ")";
  }

  // Places a damage points at.
  /// The page after the image's end.
  uint32_t pastTheImage() const { return imageSize() + 0x1000; }
  /// An RVA well past the image: the second 64 KiB past the start of the last one it reaches
  /// into, so that the same number lies past every module set's image.
  uint32_t farPastTheImage() const { return ((imageSize() + 0xFFFF) & ~0xFFFFu) + 0x5000; }
  /// A directory of `size` bytes starting inside the code, not at its start.
  uint32_t insideTheCode(uint32_t size) const {
    const host::PeSection text = code();
    EXPECT_LT(size, text.fileSize() / 2) << "the code is too short for the directory";
    return text.rva + (text.fileSize() / 2 & ~0xFu);
  }
  /// Room for a directory a patch makes up: the resource section's last 0x100-aligned bytes,
  /// which no check reads (they are the end of the last resource's data).
  uint32_t scratch() const {
    const host::PeSection rsrc = resources();
    return (rsrc.rva + rsrc.fileSize() - 0x100) & ~0xFFu;
  }
  /// Writes 32-bit words at an RVA, for a directory the patch makes up.
  void words(uint32_t rva, std::initializer_list<uint32_t> values) {
    size_t offset = at(rva);
    for (const uint32_t v : values) put32(offset, v), offset += 4;
  }
  void zero(uint32_t rva, size_t count) { std::memset(&bytes[at(rva)], 0, count); }

  // The base relocations.
  uint32_t relocationRva() const { return directory(pe::kBaseRelocationDirectory).VirtualAddress; }
  /// The file offset of the block `offset` bytes into the relocation directory, and its size.
  size_t relocationBlockAt(uint32_t offset) const { return at(relocationRva() + offset); }
  uint32_t relocationBlockSize(uint32_t offset) const {
    return read<pe::BaseRelocation>(relocationBlockAt(offset)).SizeOfBlock;
  }
  /// Calls `visit(entryOffset, rva)` for every HIGHLOW entry, with the file offset of the entry
  /// and the RVA of the word it names.
  template <typename Visit>
  void eachRelocation(Visit visit) const {
    const uint32_t size = directory(pe::kBaseRelocationDirectory).Size;
    for (uint32_t offset = 0; offset < size; offset += relocationBlockSize(offset)) {
      const size_t block = relocationBlockAt(offset);
      const auto header = read<pe::BaseRelocation>(block);
      for (uint32_t e = sizeof header; e < header.SizeOfBlock; e += 2) {
        const uint16_t entry = get16(block + e);
        if (entry >> 12 == pe::kRelocationHighLow) visit(block + e, header.VirtualAddress + (entry & 0xFFF));
      }
    }
  }
  /// Moves the module to `base`: its ImageBase and every word its relocations name, as a
  /// linker would have written them for that base.
  void moveTo(uint32_t base) {
    const uint32_t delta = base - imageBase();
    eachRelocation([&](size_t, uint32_t rva) { put32(at(rva), get32(at(rva)) + delta); });
    editOptionalHeader([&](pe::OptionalHeader32& o) { o.ImageBase = base; });
  }
  /// The file offset of the relocation entry that names the word at `rva`.
  size_t relocationEntryOf(uint32_t rva) const {
    size_t found = 0;
    eachRelocation([&](size_t entry, uint32_t named) {
      if (named == rva && !found) found = entry;
    });
    if (!found) ADD_FAILURE() << "no relocation names RVA " << rva;
    return found;
  }
  /// The first relocated word: the RVA the first block's entry[0] names.
  uint32_t firstRelocated() const {
    const size_t block = relocationBlockAt(0);
    return read<pe::BaseRelocation>(block).VirtualAddress + (get16(block + 8) & 0xFFF);
  }
  /// The first block's entry[1] made a copy of its entry[0], so that one word is relocated
  /// twice and the word entry[1] named not at all.
  void relocateTheFirstWordTwice() {
    const size_t block = relocationBlockAt(0);
    put16(block + 10, get16(block + 8));
  }
  /// A relocation directory of two blocks in the scratch bytes, the first of which relocates
  /// the word made of its own last (padding) entry and the low half of the second block's
  /// VirtualAddress: a word that holds an address in the image, so that only where it lies
  /// gives it away.
  void relocationOfTheNextBlock() {
    const uint32_t scratchRva = scratch();
    setDirectory(pe::kBaseRelocationDirectory, scratchRva, 0x18);
    const uint32_t nextPage = imageBase() >> 16;  // the word's high half: the module's base
    words(scratchRva, {scratchRva & ~0xFFFu, 0x0C, 0x3000u | ((scratchRva + 10) & 0xFFF), nextPage, 0x0C, 0});
  }

  // The resources.
  /// The file offset of a byte `offset` into the resource directory.
  size_t resourceAt(uint32_t offset) const { return at(directory(pe::kResourceDirectory).VirtualAddress + offset); }
  /// The offset in the resource directory of the first leaf: the data entry reached through
  /// entry[0] of each of the three levels (type, name, language).
  uint32_t firstLeaf() const {
    uint32_t table = 0;
    for (int level = 0; level < 3; ++level) {
      const auto entry = read<pe::ResourceDirectoryEntry>(resourceAt(table) + sizeof(pe::ResourceDirectory));
      table = entry.OffsetToData & ~pe::kResourceSubdirectory;
    }
    return table;
  }
  pe::ResourceDataEntry firstLeafEntry() const { return read<pe::ResourceDataEntry>(resourceAt(firstLeaf())); }
  template <typename Change>
  void editFirstLeaf(Change change) { edit<pe::ResourceDataEntry>(resourceAt(firstLeaf()), change); }
  /// A resource tree of 100 x 100 x 100 entries made of three shared tables, every leaf a copy
  /// of the first leaf's data entry.
  void resourceFanOut() {
    constexpr uint32_t kCount = 100, kTables[] = {0, 0x400, 0x800}, kData = 0xC00;
    write(resourceAt(kData), firstLeafEntry());
    for (uint32_t level = 0; level < 3; ++level) {
      const size_t table = resourceAt(kTables[level]);
      write(table, pe::ResourceDirectory{.NumberOfIdEntries = kCount});
      for (uint32_t i = 0; i < kCount; ++i)
        write(table + sizeof(pe::ResourceDirectory) + sizeof(pe::ResourceDirectoryEntry) * i,
              pe::ResourceDirectoryEntry{
                  .Name = level == 2 ? 0x409 : i + 1,
                  .OffsetToData = level == 2 ? kData : (pe::kResourceSubdirectory | kTables[level + 1]),
              });
    }
  }

  /// A size for the first leaf's data that runs past the file bytes of its section: to the
  /// next whole page past that section's end.
  uint32_t leafPastItsSection() const {
    const uint32_t data = firstLeafEntry().OffsetToData;
    return (static_cast<uint32_t>(sectionOf(data).fileEnd()) - data + 0x1000) & ~0xFFFu;
  }

  // The exports.
  size_t exportDirectoryAt() const { return at(directory(pe::kExportDirectory).VirtualAddress); }
  pe::ExportDirectory exports() const { return read<pe::ExportDirectory>(exportDirectoryAt()); }

 private:
  template <typename Test>
  host::PeSection firstWhere(Test test) const {
    for (const host::PeSection& s : sections())
      if (test(s)) return s;
    ADD_FAILURE() << "no section of the kind the damage needs";
    return {};
  }
};

}  // namespace hosttest
