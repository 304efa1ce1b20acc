// Damaged module files: each case is a built module with one small, named patch to its headers,
// section table or a data directory, and the host refuses it with exactly one line before any
// loader sees it, whether it maps the file itself (inspect) or hands it to LoadLibraryA.
#include <climits>
#include <cstring>
#include <limits>
#include <fstream>

#include "common/error_words.h"
#include "common/text_format.h"
#include "common/windows_message.h"
#include "module/checked_file.h"
#include "module/image.h"
#include "module_files.h"
#include "pe/file_check.h"
#include "pe/mapping.h"

namespace {

using hosttest::modulePath;

constexpr uint32_t kScratch = 0x6B00;  // RVA of bitmap pixels near the end of .rsrc: room for a patch

/// The module file's bytes, with the offsets of the header fields the patches write.
struct PeFile {
  std::vector<uint8_t> bytes;

  uint32_t get32(size_t offset) const { return hosttest::word32(bytes, offset); }
  void put32(size_t offset, uint32_t value) { std::memcpy(&bytes[offset], &value, 4); }
  void put16(size_t offset, uint16_t value) { std::memcpy(&bytes[offset], &value, 2); }

  size_t nt() const { return get32(0x3C); }                    // IMAGE_DOS_HEADER.e_lfanew
  size_t fileHeader() const { return nt() + 4; }
  size_t optional() const { return nt() + 24; }
  size_t sectionCountAt() const { return fileHeader() + 2; }     // FileHeader.NumberOfSections
  size_t characteristicsAt() const { return fileHeader() + 18; } // FileHeader.Characteristics
  size_t entryAt() const { return optional() + 16; }             // AddressOfEntryPoint
  size_t imageBaseAt() const { return optional() + 28; }         // ImageBase
  size_t imageSizeAt() const { return optional() + 56; }         // SizeOfImage
  size_t headersSizeAt() const { return optional() + 60; }       // SizeOfHeaders
  size_t directory(int index) const { return optional() + 96 + 8 * index; }  // DataDirectory[i]
  size_t section(int index) const {                              // IMAGE_SECTION_HEADER[i]
    const uint16_t optionalSize = bytes[fileHeader() + 16] | bytes[fileHeader() + 17] << 8;
    return optional() + optionalSize + 40 * index;
  }
  uint32_t imageBase() const { return get32(imageBaseAt()); }
  uint32_t imageSize() const { return get32(imageSizeAt()); }

  /// The file offset of an RVA inside a section's bytes.
  size_t at(uint32_t rva) const {
    for (int i = 0; i < bytes[sectionCountAt()]; ++i) {
      const uint32_t start = get32(section(i) + 12), size = get32(section(i) + 16);
      if (rva >= start && rva < start + size) return get32(section(i) + 20) + (rva - start);
    }
    ADD_FAILURE() << "RVA " << rva << " is in no section";
    return 0;
  }
  void setDirectory(int index, uint32_t rva, uint32_t size) {
    put32(directory(index), rva);
    put32(directory(index) + 4, size);
  }
  /// Writes 32-bit words at an RVA, for a directory the patch makes up.
  void words(uint32_t rva, std::initializer_list<uint32_t> values) {
    size_t offset = at(rva);
    for (uint32_t v : values) put32(offset, v), offset += 4;
  }
  void zero(uint32_t rva, size_t count) { std::memset(&bytes[at(rva)], 0, count); }
  uint32_t relocationRva() const { return get32(directory(5)); }
  /// The file offset of the block at `offset` in the relocation directory, and its size.
  size_t relocationBlock(uint32_t offset) const { return at(relocationRva() + offset); }
  uint32_t relocationBlockSize(uint32_t offset) const { return get32(relocationBlock(offset) + 4); }
  /// The file offset of a byte of the resource directory.
  size_t resource(uint32_t offset) const { return at(get32(directory(2)) + offset); }
  /// Moves the module to `base`: its ImageBase and every word its relocations name, as a
  /// linker would have written them for that base.
  void moveTo(uint32_t base) {
    const uint32_t delta = base - imageBase();
    const uint32_t size = get32(directory(5) + 4);
    for (uint32_t offset = 0; offset < size; offset += relocationBlockSize(offset)) {
      const size_t block = relocationBlock(offset);
      for (uint32_t e = 8; e < relocationBlockSize(offset); e += 2) {
        const uint16_t entry = bytes[block + e] | bytes[block + e + 1] << 8;
        if (entry >> 12 != 3) continue;
        const size_t word = at(get32(block) + (entry & 0xFFF));
        put32(word, get32(word) + delta);
      }
    }
    put32(imageBaseAt(), base);
  }
  /// A relocation directory of two blocks in the scratch bytes, the first of which relocates
  /// the word made of its own last (padding) entry and the low half of the second block's
  /// VirtualAddress: a word that holds an address in the image, so that only where it lies
  /// gives it away.
  void relocationOfTheNextBlock(uint32_t scratch) {
    setDirectory(5, scratch, 0x18);
    const uint32_t nextPage = imageBase() >> 16;  // the word's high half: the module's base
    words(scratch, {scratch & ~0xFFFu, 0x0C, 0x3000u | ((scratch + 10) & 0xFFF), nextPage, 0x0C, 0});
  }
  /// A resource tree of 100 x 100 x 100 entries made of three shared tables, every leaf the
  /// first bitmap's data entry.
  void resourceFanOut() {
    constexpr uint32_t kCount = 100, kTables[] = {0, 0x400, 0x800}, kData = 0xC00;
    std::memcpy(&bytes[resource(kData)], &bytes[resource(0xA0)], 16);
    for (uint32_t level = 0; level < 3; ++level) {
      const size_t table = resource(kTables[level]);
      std::memset(&bytes[table], 0, 16);
      put16(table + 14, kCount);
      for (uint32_t i = 0; i < kCount; ++i) {
        put32(table + 16 + 8 * i, level == 2 ? 0x409 : i + 1);
        put32(table + 20 + 8 * i, level == 2 ? kData : (0x80000000u | kTables[level + 1]));
      }
    }
  }
  /// The file offset of the relocation entry that names the word at `rva`, or 0.
  size_t relocationEntryOf(uint32_t rva) const {
    const uint32_t size = get32(directory(5) + 4);
    for (uint32_t offset = 0; offset < size; offset += relocationBlockSize(offset)) {
      const size_t block = relocationBlock(offset);
      for (uint32_t e = 8; e < relocationBlockSize(offset); e += 2) {
        const uint16_t entry = bytes[block + e] | bytes[block + e + 1] << 8;
        if (entry >> 12 == 3 && get32(block) + (entry & 0xFFF) == rva) return block + e;
      }
    }
    ADD_FAILURE() << "no relocation names RVA " << rva;
    return 0;
  }
  /// The first block's entry[1] made a copy of its entry[0], so that one word is relocated
  /// twice and the word entry[1] named not at all.
  void relocateTheFirstWordTwice() {
    const size_t block = relocationBlock(0);
    put16(block + 10, static_cast<uint16_t>(bytes[block + 8] | bytes[block + 9] << 8));
  }
  /// The first relocated word: its RVA and the address it holds.
  uint32_t firstRelocated() const {
    const size_t block = at(relocationRva());
    return get32(block) + (bytes[block + 8] | (bytes[block + 9] & 0x0F) << 8);
  }
};

/// Writes the damaged copy as "damaged.gau" in the scratch folder; returns its path.
std::string writeDamaged(const PeFile& damaged) {
  const std::string path = hosttest::scratchFolder() + "\\damaged.gau";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(damaged.bytes.data()),
            static_cast<std::streamsize>(damaged.bytes.size()));
  return path;
}

std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

struct DamagedCase {
  const char* name;
  void (*patch)(PeFile& file);
  std::string (*error)(const PeFile& good);  // after "damaged.gau: "
};

#define CASE(name, patch, error)                                          \
  DamagedCase {                                                           \
    name, [](PeFile & f) { patch; }, [](const PeFile& good) -> std::string { \
      (void)good;                                                         \
      return error;                                                       \
    }                                                                     \
  }

const DamagedCase kDamaged[] = {
    // Headers and the section table.
    CASE("SectionTablePastHeaders", f.put16(f.sectionCountAt(), 30),
         "OptionalHeader.SizeOfHeaders: 0x400, but the section table ends at byte " +
             hex(good.section(30)) + ", past the headers"),
    CASE("OverlappingSections", f.put32(f.section(1) + 12, 0x1000),
         "SectionHeader[1].VirtualAddress: 0x1000 overlaps SectionHeader[0] (.text), which ends at 0x2000"),
    CASE("SectionsOutOfOrder", f.put32(f.section(1) + 12, 0x6000),
         "SectionHeader[2].VirtualAddress: 0x3000 overlaps SectionHeader[1] (.data), which ends at 0x7000"),
    CASE("SectionAtAddressZero", f.put32(f.section(1) + 12, 0),
         "SectionHeader[1].VirtualAddress: 0, a section cannot start at address 0 (.data)"),
    CASE("SectionNotReadable", f.put32(f.section(2) + 36, 0x00000040),
         "SectionHeader[2].Characteristics: 0x40, not readable (.edata)"),
    CASE("SizeOfImageSmallerThanSections", f.put32(f.imageSizeAt(), 0x7000),
         "OptionalHeader.SizeOfImage: 0x7000, smaller than the sections, SectionHeader[4] (.reloc) ends at " +
             hex(0x7000 + good.get32(good.section(4) + 8))),
    CASE("EntryPointInData", f.put32(f.entryAt(), 0x2010),
         "OptionalHeader.AddressOfEntryPoint: 0x2010 is not in the code (it lies in SectionHeader[1] (.data))"),
    CASE("EntryPointOutsideImage", f.put32(f.entryAt(), 0x9000),
         "OptionalHeader.AddressOfEntryPoint: 0x9000 outside the image"),
    CASE("ImageBaseNotAligned", f.put32(f.imageBaseAt(), 0x10001000),
         "OptionalHeader.ImageBase: 0x10001000, expected a nonzero multiple of 0x10000"),
    CASE("ImageBaseAboveUserMemory", f.put32(f.imageBaseAt(), 0x80000000),
         "OptionalHeader.ImageBase: 0x80000000, the image would end at 0x80008000, past the top of "
         "user memory 0x80000000"),
    CASE("RelocationsStripped", f.put16(f.characteristicsAt(), 0x230F),
         "FileHeader.Characteristics: 0x230F, relocations stripped, but a gauge module must be movable "
         "from its base"),
    // The base relocations: the base they fit, each block and each entry.
    CASE("ImageBaseTheRelocationsDoNotFit", f.put32(f.imageBaseAt(), 0x20000000),
         "BaseRelocation[0].entry[0]: the word at " + hex(good.firstRelocated()) + " holds " +
             hex(good.get32(good.at(good.firstRelocated()))) +
             ", outside the image 0x20000000..0x20008000 (OptionalHeader.ImageBase 0x20000000)"),
    CASE("NoRelocations", f.setDirectory(5, 0, 0),
         "BaseRelocationDirectory: none, but a gauge module must be movable from its base"),
    CASE("RelocationBlockTooLong", f.put32(f.at(f.relocationRva()) + 4, 0x1000),
         "BaseRelocation[0].SizeOfBlock: 0x1000, expected a multiple of 4 from 8 to the " +
             hex(good.get32(good.directory(5) + 4)) + " bytes left in the directory"),
    CASE("RelocationBlockOutsideImage", f.put32(f.at(f.relocationRva()), 0x9000),
         "BaseRelocation[0].VirtualAddress: 0x9000 outside the image"),
    CASE("RelocationEntryOfUnknownType", f.bytes[f.at(f.relocationRva()) + 9] |= 0xA0,
         "BaseRelocation[0].entry[0]: type 11, expected HIGHLOW (3) or padding (0)"),
    CASE("RelocationIntoTheHeaders", f.put32(f.at(f.relocationRva()), 0),
         "BaseRelocation[0].entry[0]: " + hex(good.firstRelocated() & 0xFFF) +
             " is not in the bytes of one section"),
    CASE("RelocationBlockPastItsDirectory", f.put32(f.directory(5) + 4, f.relocationBlockSize(0) + 0x14),
         "BaseRelocation[1].SizeOfBlock: " + hex(good.relocationBlockSize(good.relocationBlockSize(0))) +
             ", expected a multiple of 4 from 8 to the 0x14 bytes left in the directory"),
    CASE("RelocationOfTheNextBlock", f.relocationOfTheNextBlock(kScratch),
         "BaseRelocation[0].entry[0]: the word at 0x6B0A lies in the relocation data itself (0x6B00 + 0x18)"),
    CASE("RelocationOfAWordTwice", f.relocateTheFirstWordTwice(),
         "BaseRelocation[0].entry[1]: the word at " + hex(good.firstRelocated()) +
             " is relocated twice, by BaseRelocation[0].entry[0] too"),
    CASE("RelocationsOntoTheCode", f.setDirectory(5, 0x1000, 0x10),
         "BaseRelocationDirectory.VirtualAddress: 0x1000 lies in the code, SectionHeader[0] (.text)"),
    // Every other data directory: outside the image, onto the code, or with a damaged entry.
    CASE("ExportsOutsideImage", f.setDirectory(0, 0x15000, 0x5F),
         "ExportDirectory.VirtualAddress: 0x15000 outside the image"),
    CASE("ExportsPastImageEnd", f.setDirectory(0, 0x3000, 0x6000),
         "ExportDirectory.Size: 0x6000 runs past the end of the image (0x3000 + 0x6000 > 0x8000)"),
    CASE("ExportNamesOutsideImage", f.put32(f.at(0x3000) + 32, 0x15000),
         "ExportDirectory.AddressOfNames: 0x15000 outside the image"),
    CASE("ExportOrdinalOutsideFunctions", f.put16(f.at(f.get32(f.at(0x3000) + 36)), 7),
         "ExportDirectory.AddressOfNameOrdinals[0]: 7, outside the 2 functions"),
    CASE("ImportsOutsideImage", f.setDirectory(1, 0x15000, 0x28),
         "ImportDirectory.VirtualAddress: 0x15000 outside the image"),
    CASE("ImportsOntoTheCode", f.setDirectory(1, 0x1000, 0x28),
         "ImportDirectory.VirtualAddress: 0x1000 lies in the code, SectionHeader[0] (.text)"),
    CASE("ImportsWithoutSize", f.setDirectory(1, 0x4000, 0),
         "ImportDirectory.Size: 0 with VirtualAddress 0x4000"),
    CASE("ImportNameOutsideImage",
         (f.setDirectory(1, kScratch, 40), f.words(kScratch, {0, 0, 0, 0x15000, kScratch + 64, 0, 0, 0, 0, 0})),
         "ImportDescriptor[0].Name: 0x15000 outside the image"),
    CASE("ImportThunkNameOutsideImage",
         (f.setDirectory(1, kScratch, 40),
          f.words(kScratch, {0, 0, 0, kScratch + 64, kScratch + 72, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             'k', 0, 0x15000, 0})),
         "ImportDescriptor[0].FirstThunk[0] (name): 0x15002 outside the image"),
    CASE("ResourcesOutsideImage", f.setDirectory(2, 0x15000, 0x2C38),
         "ResourceDirectory.VirtualAddress: 0x15000 outside the image"),
    CASE("ResourceTablePointingAtItself", f.put32(f.resource(20), 0x80000000),
         "ResourceDirectory.entry[0].OffsetToData: 0x80000000, a table already reached through another entry"),
    CASE("ResourceFanOutOfSharedTables", f.resourceFanOut(),
         "ResourceDirectory.entry[0].entry[1].OffsetToData: 0x80000800, a table already reached through "
         "another entry"),
    CASE("ResourceCountsPastTheDirectory", (f.put16(f.resource(12), 0xFFFF), f.put16(f.resource(14), 0xFFFF)),
         "ResourceDirectory.NumberOfIdEntries: 65535 and 65535 named, more entries than the 0x2C28 bytes "
         "after the table hold"),
    CASE("ResourceLargerThanTheFile", f.put32(f.resource(0xA0 + 4), 0x100000),
         "ResourceDirectory.entry[0].entry[0].entry[0].Size: 0x100000, larger than the file (" +
             hex(good.bytes.size()) + " bytes)"),
    CASE("ResourceDataPastItsSection", f.put32(f.resource(0xA0 + 4), 0x3000),
         "ResourceDirectory.entry[0].entry[0].entry[0].OffsetToData: 0x40D0 + 0x3000 is not in the bytes "
         "of one section"),
    CASE("ExceptionsOntoTheCode", f.setDirectory(3, 0x1000, 0x10),
         "ExceptionDirectory.VirtualAddress: 0x1000 lies in the code, SectionHeader[0] (.text)"),
    CASE("CertificatesPastFileEnd", f.setDirectory(4, static_cast<uint32_t>(f.bytes.size()) - 8, 0x100),
         "SecurityDirectory.Size: file bytes " + hex(good.bytes.size() - 8) +
             " + 0x100 run past the end of the file (" + hex(good.bytes.size()) + " bytes)"),
    CASE("DebugDataPastFileEnd",
         (f.setDirectory(6, kScratch, 28), f.words(kScratch, {0, 0, 0, 2, 0x100, 0, 0x100000})),
         "DebugDirectory[0].PointerToRawData: 0x100000 + 0x100 runs past the end of the file"),
    CASE("ArchitectureDirectoryPresent", f.setDirectory(7, 0x4000, 8),
         "ArchitectureDirectory: 0x4000 (Size 0x8), expected none"),
    CASE("GlobalPointerPresent", f.setDirectory(8, 0x4000, 8),
         "GlobalPtrDirectory: 0x4000 (Size 0x8), expected none"),
    CASE("TLSOutsideImage", f.setDirectory(9, 0x15000, 0x18),
         "TLSDirectory.VirtualAddress: 0x15000 outside the image"),
    CASE("TLSOntoTheCode", f.setDirectory(9, 0x1000, 0x18),
         "TLSDirectory.VirtualAddress: 0x1000 lies in the code, SectionHeader[0] (.text)"),
    CASE("TLSCallbackInData",
         (f.setDirectory(9, kScratch, 24),
          f.words(kScratch, {0, 0, f.imageBase() + 0x2000, f.imageBase() + kScratch + 32, 0, 0, 0, 0,
                             f.imageBase() + 0x2000, 0})),
         "TLSDirectory.AddressOfCallBacks[0]: " + hex(good.imageBase() + 0x2000) + " is not in the code"),
    CASE("TLSIndexReadOnly",
         (f.setDirectory(9, kScratch, 24), f.words(kScratch, {0, 0, f.imageBase() + 0x3000, 0, 0, 0})),
         "TLSDirectory.AddressOfIndex: " + hex(good.imageBase() + 0x3000) +
             " lies in read-only memory, but the loader writes there"),
    CASE("LoadConfigOutsideImage", f.setDirectory(10, 0x15000, 0x40),
         "LoadConfigDirectory.VirtualAddress: 0x15000 outside the image"),
    CASE("LoadConfigOntoTheCode", f.setDirectory(10, 0x1100, 0x40),
         "LoadConfigDirectory.VirtualAddress: 0x1100 lies in the code, SectionHeader[0] (.text)"),
    CASE("SecurityCookieReadOnly",
         (f.setDirectory(10, kScratch, 0x48), f.zero(kScratch, 0x48), f.words(kScratch, {0x48}),
          f.words(kScratch + 0x3C, {f.imageBase() + 0x3000})),
         "LoadConfigDirectory.SecurityCookie: " + hex(good.imageBase() + 0x3000) +
             " lies in read-only memory, but the loader writes there"),
    CASE("BoundImportOutsideImage", f.setDirectory(11, 0x15000, 0x10),
         "BoundImportDirectory.VirtualAddress: 0x15000 outside the image"),
    CASE("BoundImportNameOutsideDirectory",
         (f.setDirectory(11, kScratch, 16), f.words(kScratch, {1, 0x40, 0, 0})),
         "BoundImportDescriptor[0].OffsetModuleName: 0x40 outside the directory"),
    CASE("IATOntoTheCode", f.setDirectory(12, 0x1000, 8),
         "IATDirectory.VirtualAddress: 0x1000 lies in the code, SectionHeader[0] (.text)"),
    CASE("DelayImportWithAbsoluteAddresses",
         (f.setDirectory(13, kScratch, 64), f.words(kScratch, {0, kScratch + 0x80, 0, 0, 0, 0, 0, 0})),
         "DelayImportDescriptor[0].Attributes: 0x0, expected 1 (addresses as RVAs)"),
    CASE("DelayImportOutsideImage", f.setDirectory(13, 0x15000, 32),
         "DelayImportDirectory.VirtualAddress: 0x15000 outside the image"),
    CASE("COMDescriptorPresent", f.setDirectory(14, 0x4000, 0x48),
         "COMDescriptorDirectory: 0x4000, but a gauge module is native code, not a .NET assembly"),
};

// The same damage to the module moved to 0x400000, where the test program itself lies: a base
// that is taken, so that whoever maps it must relocate it.
constexpr uint32_t kTakenBase = 0x400000;

const DamagedCase kDamagedAtTakenBase[] = {
    CASE("RelocationBlockPastItsDirectory",
         (f.moveTo(kTakenBase), f.put32(f.directory(5) + 4, f.relocationBlockSize(0) + 0x14)),
         "BaseRelocation[1].SizeOfBlock: " + hex(good.relocationBlockSize(good.relocationBlockSize(0))) +
             ", expected a multiple of 4 from 8 to the 0x14 bytes left in the directory"),
    CASE("RelocationOfTheNextBlock", (f.moveTo(kTakenBase), f.relocationOfTheNextBlock(kScratch)),
         "BaseRelocation[0].entry[0]: the word at 0x6B0A lies in the relocation data itself (0x6B00 + 0x18)"),
    CASE("RelocationOfAWordTwice", (f.moveTo(kTakenBase), f.relocateTheFirstWordTwice()),
         "BaseRelocation[0].entry[1]: the word at " + hex(good.firstRelocated()) +
             " is relocated twice, by BaseRelocation[0].entry[0] too"),
    // Moved to a low base that a hand mapper may find free where a loader does not take it.
    CASE("RelocationOfAWordTwiceAtALowBase", (f.moveTo(0x10000), f.relocateTheFirstWordTwice()),
         "BaseRelocation[0].entry[1]: the word at " + hex(good.firstRelocated()) +
             " is relocated twice, by BaseRelocation[0].entry[0] too"),
    CASE("ResourceTablePointingAtItself", (f.moveTo(kTakenBase), f.put32(f.resource(20), 0x80000000)),
         "ResourceDirectory.entry[0].OffsetToData: 0x80000000, a table already reached through another entry"),
    CASE("ResourceFanOutOfSharedTables", (f.moveTo(kTakenBase), f.resourceFanOut()),
         "ResourceDirectory.entry[0].entry[1].OffsetToData: 0x80000800, a table already reached through "
         "another entry"),
    CASE("ResourceLargerThanTheFile", (f.moveTo(kTakenBase), f.put32(f.resource(0xA0 + 4), 0x100000)),
         "ResourceDirectory.entry[0].entry[0].entry[0].Size: 0x100000, larger than the file (" +
             hex(good.bytes.size()) + " bytes)"),
};

#undef CASE

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

class DamagedFile : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFile, IsRefusedBeforeAnyLoaderSeesIt) {
  const PeFile good{hosttest::readFile(modulePath("k.throttle.gau"))};
  // The patches and their errors are written against one layout: the MinGW build's (.text at
  // 0x1000, then .data, .edata, .rsrc, .reloc, 0x8000 bytes); a module laid out otherwise would
  // make every case below test something else.
  ASSERT_TRUE(good.get32(good.section(0) + 12) == 0x1000 && good.imageSize() == 0x8000 &&
              std::memcmp(&good.bytes[good.section(2)], ".edata", 6) == 0)
      << "k.throttle.gau is not laid out as the patches expect";
  PeFile damaged = good;
  GetParam().patch(damaged);
  ASSERT_NE(damaged.bytes, good.bytes);
  const std::string path = writeDamaged(damaged);
  const std::string expected = "damaged.gau: " + GetParam().error(good);
  const auto mapped = host::Module::map(path);
  EXPECT_FALSE(mapped.ok());
  EXPECT_EQ(mapped.reason(), expected);
  const auto loaded = host::Module::load(path);
  EXPECT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.reason(), expected);
  EXPECT_EQ(GetModuleHandleA("damaged.gau"), nullptr);  // never handed to the loader
  DeleteFileA(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Defects, DamagedFile, testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(AtATakenBase, DamagedFile, testing::ValuesIn(kDamagedAtTakenBase),
                         [](const auto& info) { return std::string(info.param.name); });

// The host's mapper does not lean on the file check: handed the damaged relocations directly,
// at a taken base, it refuses them without relocating a word outside the image.
TEST(DamagedFile, TheMapperAloneBoundsTheRelocations) {
  const PeFile good{hosttest::readFile(modulePath("k.throttle.gau"))};
  const std::pair<void (*)(PeFile&), std::string> cases[] = {
      {[](PeFile& f) { f.relocationOfTheNextBlock(kScratch); },
       "BaseRelocation[0].entry[0]: the word at 0x6B0A lies in the relocation data itself"},
      {[](PeFile& f) { f.put32(f.directory(5) + 4, f.relocationBlockSize(0) + 0x14); },
       "BaseRelocation[1].SizeOfBlock: " + hex(good.relocationBlockSize(good.relocationBlockSize(0))) +
           ", past the directory"},
  };
  for (const auto& [patch, error] : cases) {
    PeFile damaged = good;
    damaged.moveTo(kTakenBase);
    patch(damaged);
    const auto mapped =
        host::HandMappedImage::map(host::PeView(damaged.bytes), host::kGaugeModuleFile.maxImageSize);
    EXPECT_FALSE(mapped.ok());
    EXPECT_EQ(mapped.reason(), error);
  }
}

// Undamaged, the module moved to a taken base is relocated by both mappers and reads the same.
TEST(DamagedFile, ModuleMovedToATakenBaseIsRelocated) {
  PeFile moved{hosttest::readFile(modulePath("k.throttle.gau"))};
  moved.moveTo(kTakenBase);
  const std::string path = writeDamaged(moved);
  const auto original = host::Module::map(modulePath("k.throttle.gau"));
  ASSERT_TRUE(original.ok()) << original.reason();
  for (const bool byHand : {true, false}) {
    SCOPED_TRACE(byHand ? "mapped by the host" : "loaded");
    const auto module = byHand ? host::Module::map(path) : host::Module::load(path);
    ASSERT_TRUE(module.ok()) << module.reason();
    EXPECT_EQ((*module)->preferredBase(), kTakenBase);
    EXPECT_NE((*module)->base(), kTakenBase);
    EXPECT_EQ((*module)->elements().size(), (*original)->elements().size());
    EXPECT_EQ((*module)->resources().size(), (*original)->resources().size());
    EXPECT_EQ((*module)->bitmap(0x1000), (*original)->bitmap(0x1000));
  }
  DeleteFileA(path.c_str());
}

// Records the file check passes and the image checks refuse: the image the host maps itself
// and the one the loader maps hold the same bytes, wherever either lies, so both refuse with
// the same line (and inspect refuses before it prints anything).
struct ImageCase {
  const char* name;
  uint32_t base;  // where the module is moved first; 0 for its own base
  void (*patch)(PeFile& file, host::Module& good);  // after the move
  std::string (*error)(const PeFile& good, host::Module& module);  // after "damaged.gau: "
};

uint32_t rvaIn(const host::Module& m, const void* field) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(field) - m.base());
}


// Bytes in .data's file data past its VirtualSize (0x28C), in the page that ends its memory:
// a loader maps whole pages of the file, so they are in the image, and the name runs into them.
constexpr uint32_t kPastDataSize = 0x2290;

void nameInTheSlack(PeFile& f, host::Module& good) {
  const char text[] = {'a', 'b', 0x01, 0};
  std::memcpy(&f.bytes[f.get32(f.section(1) + 20) + (kPastDataSize - 0x2000)], text, sizeof text);
  f.put32(f.at(rvaIn(good, &good.gauge().name)), f.imageBase() + kPastDataSize);
}

void updateNotRelocated(PeFile& f, host::Module& good) {
  f.put16(f.relocationEntryOf(rvaIn(good, &good.gauge().routines.update)), 0);  // padding
}

std::string notRelocatedLine(const PeFile& good, host::Module& module, uint32_t base) {
  const uint32_t update = good.get32(good.at(rvaIn(module, &module.gauge().routines.update)));
  return "GaugeHeader.routines.update: " + host::formatAddress(update - good.imageBase() + base) +
         ", but no base relocation names this word, so it points into the image only at the "
         "preferred base " + host::formatAddress(base);
}

const ImageCase kImageDamage[] = {
    {"NameRunsPastItsSectionsVirtualSize", 0, nameInTheSlack,
     [](const PeFile& good, host::Module&) {
       return "GaugeHeader.name: the string at " + host::formatAddress(good.imageBase() + kPastDataSize) +
              " holds byte 0x01, which is not printable text";
     }},
    {"NameRunsPastItsSectionsVirtualSizeAtATakenBase", kTakenBase, nameInTheSlack,
     [](const PeFile&, host::Module&) {
       return "GaugeHeader.name: the string at " + host::formatAddress(kTakenBase + kPastDataSize) +
              " holds byte 0x01, which is not printable text";
     }},
    {"RoutineNotRelocated", 0, updateNotRelocated,
     [](const PeFile& good, host::Module& m) { return notRelocatedLine(good, m, good.imageBase()); }},
    {"RoutineNotRelocatedAtATakenBase", kTakenBase, updateNotRelocated,
     [](const PeFile& good, host::Module& m) { return notRelocatedLine(good, m, kTakenBase); }},
    {"RoutineNotRelocatedAtALowBase", 0x10000, updateNotRelocated,
     [](const PeFile& good, host::Module& m) { return notRelocatedLine(good, m, 0x10000); }},
};

void PrintTo(const ImageCase& c, std::ostream* out) { *out << c.name; }

class DamagedImage : public testing::TestWithParam<ImageCase> {};

TEST_P(DamagedImage, IsRefusedAlikeMappedByHandOrLoaded) {
  const ImageCase& c = GetParam();
  const auto good = host::Module::map(modulePath("k.throttle.gau"));
  ASSERT_TRUE(good.ok()) << good.reason();
  const PeFile original{hosttest::readFile(modulePath("k.throttle.gau"))};
  PeFile damaged = original;
  // Moved as a linker would have written it for that base; the patch finds its fields by RVA.
  if (c.base) damaged.moveTo(c.base);
  c.patch(damaged, **good);
  const std::string path = writeDamaged(damaged);
  const std::string expected = "damaged.gau: " + c.error(original, **good);
  const auto mapped = host::Module::map(path);
  EXPECT_FALSE(mapped.ok());
  EXPECT_EQ(mapped.reason(), expected);
  const auto loaded = host::Module::load(path);
  EXPECT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.reason(), expected);
  DeleteFileA(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Records, DamagedImage, testing::ValuesIn(kImageDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// Records that would overflow the drawing arithmetic or place an element outside any picture:
// one field of a built module set far out, found through the records of the good module.
struct BoundsCase {
  const char* name;
  const char* file;
  uintptr_t (*field)(const host::Module& good);  // the field's address in the good module
  std::vector<uint8_t> value;  // its new bytes
  const char* error;  // after "damaged.gau: "
};

template <typename T>
std::vector<uint8_t> bytesOf(T value) {
  std::vector<uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

uintptr_t fieldOf(const host::Module& m, size_t element, size_t offset) {
  return reinterpret_cast<uintptr_t>(m.elements()[element]) + offset;
}

const gauge::NeedleElement& needle(const host::Module& m) {
  return *reinterpret_cast<const gauge::NeedleElement*>(m.elements()[1]);
}

const BoundsCase kOutOfBounds[] = {
    {"RootAnchorAtIntMin", "k.throttle.gau",
     [](const host::Module& m) { return fieldOf(m, 0, offsetof(gauge::ElementHeader, imageAnchor)); },
     bytesOf(int32_t{INT32_MIN}), "StaticImageElement[0].imageAnchor.x: -2147483648, outside -16384..16384"},
    {"SliderPositionFarOff", "k.mixture.gau",
     [](const host::Module& m) { return fieldOf(m, 1, offsetof(gauge::ElementHeader, position) + 4); },
     bytesOf(int32_t{40000}), "SliderElement[1].position.y: 40000, outside -16384..16384"},
    {"SliderScaleInfinite", "k.throttle.gau",
     [](const host::Module& m) { return fieldOf(m, 1, offsetof(gauge::SliderElement, xScale)); },
     bytesOf(std::numeric_limits<double>::infinity()),
     "SliderElement[1].xScale: inf, expected a finite number from -16384 to 16384"},
    {"NeedlePointAtIntMax", "VELK_TORVANE_RPM.gau",
     [](const host::Module& m) { return fieldOf(m, 1, offsetof(gauge::NeedleElement, needlePoint)); },
     bytesOf(int32_t{INT32_MAX}), "NeedleElement[1].needlePoint.x: 2147483647, outside -16384..16384"},
    {"RowPointFarOff", "Quon.Oil.gau",
     [](const host::Module& m) { return reinterpret_cast<uintptr_t>(&needle(m).nonlinearityTable[1].point.y); },
     bytesOf(int32_t{-20000}), "NeedleElement[1].nonlinearityTable[1].point.y: -20000, outside -16384..16384"},
    {"RowValueNaN", "VELK_TORVANE_RPM.gau",
     [](const host::Module& m) { return reinterpret_cast<uintptr_t>(&needle(m).nonlinearityTable[0].value); },
     bytesOf(std::numeric_limits<double>::quiet_NaN()),
     "NeedleElement[1].nonlinearityTable[0].value: nan, expected a finite number from "
     "-1.7976931348623157e+308 to 1.7976931348623157e+308"},
};

void PrintTo(const BoundsCase& c, std::ostream* out) { *out << c.name; }

class OutOfBoundsRecord : public testing::TestWithParam<BoundsCase> {};

TEST_P(OutOfBoundsRecord, IsRefusedWithTheFieldNamed) {
  const BoundsCase& c = GetParam();
  const auto good = host::Module::map(modulePath(c.file));
  ASSERT_TRUE(good.ok()) << good.reason();
  PeFile damaged{hosttest::readFile(modulePath(c.file))};
  const size_t offset = damaged.at(static_cast<uint32_t>(c.field(**good) - (*good)->base()));
  std::copy(c.value.begin(), c.value.end(), damaged.bytes.begin() + offset);
  const std::string path = writeDamaged(damaged);
  const auto mapped = host::Module::map(path);
  EXPECT_FALSE(mapped.ok());
  EXPECT_EQ(mapped.reason(), std::string("damaged.gau: ") + c.error);
  DeleteFileA(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Fields, OutOfBoundsRecord, testing::ValuesIn(kOutOfBounds),
                         [](const auto& info) { return std::string(info.param.name); });

// The mouse-area list is known only when Install hands it over, and is bounded then.
TEST(OutOfBoundsRecord, MouseAreaBoxIsRefusedWhenInstallHandsItOver) {
  auto good = hosttest::loadModule("k.throttle.gau");
  ASSERT_NE(good, nullptr);
  uintptr_t width = 0;
  {
    host::GaugeRun host(*good);
    test_modules::callRoutine(host, host::Routine::Install);
    ASSERT_EQ(host.fault(), std::nullopt);
    ASSERT_GE(host.mouseAreas().size(), 2u);
    width = reinterpret_cast<uintptr_t>(&host.mouseAreas()[1].box.width);
    test_modules::callRoutine(host, host::Routine::Kill);
  }
  PeFile damaged{hosttest::readFile(modulePath("k.throttle.gau"))};
  damaged.put32(damaged.at(static_cast<uint32_t>(width - good->base())), 0xFFFFFFFF);
  const std::string path = writeDamaged(damaged);
  {
    auto module = host::Module::load(path);
    ASSERT_TRUE(module.ok()) << module.reason();
    host::GaugeRun host(**module);
    EXPECT_FALSE(host.call(host::Routine::Install));
    EXPECT_EQ(host.fault(), "InstallMouseAreas: MouseArea[1].box.width: -1, outside 0..16384");
  }
  DeleteFileA(path.c_str());
}

TEST(FileCheck, WindowsMessagesNameTheFile) {
  EXPECT_EQ(host::windowsMessage(ERROR_BAD_EXE_FORMAT, "bad.gau"),
            "Bad EXE format for bad.gau (Windows error 193)");
  EXPECT_EQ(host::windowsMessage(ERROR_FILE_NOT_FOUND, "bad.gau"), "no such file");
  // A code the host has words for reads the same in a load's line as in a file's.
  for (const DWORD code : {ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL})
    EXPECT_EQ(host::windowsMessage(code, "bad.gau"), host::errorWords(code)) << code;
}

// The PE reader asks of a file only what its reader demands: what the gauge module's demands
// refuse as no gauge module, a reader that asks only for the bounds takes; and the bounds are
// the reader's own.
TEST(FileCheck, AsksOnlyWhatItsReaderDemands) {
  const PeFile good{hosttest::readFile(modulePath("k.throttle.gau"))};
  constexpr host::FileDemands kBoundsOnly{.maxImageSize = host::kGaugeModuleFile.maxImageSize,
                                          .maxSections = host::kGaugeModuleFile.maxSections};
  const std::pair<const char*, void (*)(PeFile&)> kinds[] = {
      {"relocations stripped", [](PeFile& f) { f.put16(f.characteristicsAt(), 0x230F); }},
      {"no base relocations", [](PeFile& f) { f.setDirectory(5, 0, 0); }},
      {"a .NET descriptor", [](PeFile& f) { f.setDirectory(14, 0x4000, 0x48); }},
  };
  for (const auto& [kind, patch] : kinds) {
    SCOPED_TRACE(kind);
    PeFile other = good;
    patch(other);
    EXPECT_FALSE(host::checkPeFile(host::PeView(other.bytes), host::kGaugeModuleFile).ok());
    EXPECT_EQ(host::checkPeFile(host::PeView(other.bytes), kBoundsOnly).reason(), "");
  }
  const host::PeView file(good.bytes);
  EXPECT_EQ(host::checkPeFile(file, {.maxImageSize = 0x4000, .maxSections = 96}).reason(),
            "OptionalHeader.SizeOfImage: 0x8000, expected 1 to 0x4000 bytes");
  EXPECT_EQ(host::checkPeFile(file, {.maxImageSize = 0x8000, .maxSections = 2}).reason(),
            "FileHeader.NumberOfSections: 5, expected 1 to 2");
}

TEST(FileCheck, EveryBuiltModulePasses) {
  for (const char* file : {"VELK_TORVANE_RPM.gau", "Quon.Oil.gau", "k.throttle.gau", "k.mixture.gau"}) {
    SCOPED_TRACE(file);
    const auto mapped = host::Module::map(modulePath(file));
    EXPECT_TRUE(mapped.ok());
    EXPECT_EQ(mapped.reason(), "");
  }
}

}  // namespace
