// Damaged module files: each case is a built module with one small damage to its headers,
// section table or a data directory, said by what it does and found in the set's own file
// (module_bytes.h), and the host refuses it with exactly one line, in that file's own numbers,
// before any loader sees it, whether it maps the file itself (inspect) or hands it to
// LoadLibraryA. The table runs against every module set's build of the same module.
#include <climits>
#include <cstring>
#include <limits>
#include <fstream>

#include "common/error_words.h"
#include "common/text_format.h"
#include "common/windows_message.h"
#include "module/checked_file.h"
#include "module/image.h"
#include "module_bytes.h"
#include "module_files.h"
#include "pe/file_check.h"
#include "pe/mapping.h"

namespace {

using hosttest::ModuleBytes;
using hosttest::modulePath;
namespace pe = host::pe;

/// Writes the damaged copy as "damaged.gau" in the scratch folder; returns its path.
std::string writeDamaged(const ModuleBytes& damaged) {
  // The name is fixed because every expected line begins with "damaged.gau: ". Each test that
  // writes the file deletes it at its end, so the next one starts from nothing.
  const std::string path = hosttest::scratchFolder() + "\\damaged.gau";
  // Binary mode matters: text mode on Windows would write each 0x0A byte as two bytes and shift
  // everything after it. Truncating drops the tail of a longer file left under the same name.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(damaged.bytes.data()),
            static_cast<std::streamsize>(damaged.bytes.size()));
  // The stream is flushed and closed by its destructor as the function returns, so the caller can
  // open the complete file at once.
  return path;
}

/// The host's own mapper and the loader path both refuse the file at `path` with `expected`.
void expectRefusedByMapperAndLoader(const std::string& path, const std::string& expected) {
  // The reason is compared as a whole on both paths, so a change of wording in one place or a
  // second fault reported first shows up here. Neither check stops the test: when the mapper
  // disagrees, the loader path is still tried and reported.
  const auto mapped = host::Module::map(path);
  EXPECT_FALSE(mapped.ok());
  EXPECT_EQ(mapped.reason(), expected);
  const auto loaded = host::Module::load(path);
  EXPECT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.reason(), expected);
}

// Writes upper-case digits after a lower-case 0x, without leading zeros, as the expected messages
// need: 4096 becomes 0x1000. The longest result, 0x and sixteen digits with the terminator, takes
// 19 of the 24 characters. The cast gives %llX exactly the type it reads.
std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

/// Where a section's memory ends, rounded up to the section alignment as a loader lays it out.
uint32_t pageEnd(const ModuleBytes& file, const host::PeSection& s) {
  // The alignment is read from the file itself and must not be zero, since the next line divides
  // by it.
  const uint32_t alignment = file.optional().SectionAlignment;
  // Adding one less than the alignment makes the division round up. With an alignment of 0x1000 a
  // section that ends at 0x1234 gives 0x2233, two whole pages, so 0x2000; one that ends exactly at
  // 0x2000 stays there.
  return static_cast<uint32_t>((s.memoryEnd() + alignment - 1) / alignment * alignment);
}

// One damage together with the line it must cause. Both are plain function pointers, so the
// lambdas in the tables cannot capture anything; they compute their numbers from the file they are
// given, which is what lets one table serve builds with different layouts.
struct DamagedCase {
  const char* name;
  // Edits the copy in place and may read the layout from that same copy while doing so.
  void (*damage)(ModuleBytes& file);
  // Works from the undamaged file, because the damage may have overwritten the numbers that the
  // message needs.
  std::string (*error)(const ModuleBytes& good);  // after "damaged.gau: "
};

// Pastes the damage into a lambda that knows the file as f and the message into one that knows it
// as good, so table entries must use these two names. The preprocessor splits arguments at every
// comma outside parentheses, and braces do not protect one. A damage of several steps is therefore
// wrapped in parentheses and joined with the comma operator, which also fixes its order. The cast
// to void keeps messages that use no number from warning about an unused parameter.
#define CASE(name, damage, error)                                                 \
  DamagedCase {                                                                   \
    name, [](ModuleBytes & f) { damage; }, [](const ModuleBytes& good) -> std::string { \
      (void)good;                                                                 \
      return error;                                                               \
    }                                                                             \
  }

// A file is refused with one line only, so each damage must be the first fault the host meets.
// SectionsOutOfOrder carries the moved section's rounded length to its new start: a section from
// 0x2000 to 0x3000 moved to 0x5000 is expected to end at 0x6000. RelocationEntryOfUnknownType
// changes byte 9 of the block: 8 bytes of header, then the high byte of the first 16-bit entry,
// whose upper four bits are the type. Type 3 combined with 0xA0 gives 11.
const DamagedCase kDamaged[] = {
    // Headers and the section table.
    CASE("SectionTablePastHeaders", f.editFileHeader([](pe::FileHeader& h) { h.NumberOfSections = 30; }),
         "OptionalHeader.SizeOfHeaders: " + hex(good.optional().SizeOfHeaders) +
             ", but the section table ends at byte " + hex(good.sectionHeaderAt(30)) + ", past the headers"),
    // The second section moved onto the first one's start.
    CASE("OverlappingSections", f.editSection(1, [&](pe::SectionHeader& s) { s.VirtualAddress = f.section(0).rva; }),
         "SectionHeader[1].VirtualAddress: " + hex(good.section(0).rva) + " overlaps " +
             ModuleBytes::named(good.section(0)) + ", which ends at " + hex(pageEnd(good, good.section(0)))),
    // The second section moved to where the last one starts, past the third.
    CASE("SectionsOutOfOrder", f.editSection(1, [&](pe::SectionHeader& s) { s.VirtualAddress = f.last().rva; }),
         "SectionHeader[2].VirtualAddress: " + hex(good.section(2).rva) + " overlaps SectionHeader[1] (" +
             good.section(1).name + "), which ends at " +
             hex(good.last().rva + pageEnd(good, good.section(1)) - good.section(1).rva)),
    CASE("SectionAtAddressZero", f.editSection(1, [](pe::SectionHeader& s) { s.VirtualAddress = 0; }),
         "SectionHeader[1].VirtualAddress: 0, a section cannot start at address 0 (" + good.section(1).name + ")"),
    // A read-only section's characteristics left with "initialized data" only.
    CASE("SectionNotReadable",
         f.editSection(f.readOnly().index, [](pe::SectionHeader& s) { s.Characteristics = 0x40; }),
         "SectionHeader[" + std::to_string(good.readOnly().index) + "].Characteristics: 0x40, not readable (" +
             good.readOnly().name + ")"),
    // The image made to end where the last section starts.
    CASE("SizeOfImageSmallerThanSections",
         f.editOptionalHeader([&](pe::OptionalHeader32& o) { o.SizeOfImage = f.last().rva; }),
         "OptionalHeader.SizeOfImage: " + hex(good.last().rva) + ", smaller than the sections, " +
             ModuleBytes::named(good.last()) + " ends at " + hex(good.last().memoryEnd())),
    CASE("EntryPointInData",
         f.editOptionalHeader([&](pe::OptionalHeader32& o) { o.AddressOfEntryPoint = f.data().rva + 0x10; }),
         "OptionalHeader.AddressOfEntryPoint: " + hex(good.data().rva + 0x10) + " is not in the code (it lies in " +
             ModuleBytes::named(good.data()) + ")"),
    CASE("EntryPointOutsideImage",
         f.editOptionalHeader([&](pe::OptionalHeader32& o) { o.AddressOfEntryPoint = f.pastTheImage(); }),
         "OptionalHeader.AddressOfEntryPoint: " + hex(good.pastTheImage()) + " outside the image"),
    CASE("ImageBaseNotAligned", f.editOptionalHeader([](pe::OptionalHeader32& o) { o.ImageBase += 0x1000; }),
         "OptionalHeader.ImageBase: " + hex(good.imageBase() + 0x1000) + ", expected a nonzero multiple of 0x10000"),
    CASE("ImageBaseAboveUserMemory", f.editOptionalHeader([](pe::OptionalHeader32& o) { o.ImageBase = 0x80000000; }),
         "OptionalHeader.ImageBase: 0x80000000, the image would end at " + hex(0x80000000ull + good.imageSize()) +
             ", past the top of user memory 0x80000000"),
    CASE("RelocationsStripped",
         f.editFileHeader([](pe::FileHeader& h) { h.Characteristics |= pe::kFileRelocsStripped; }),
         "FileHeader.Characteristics: " + hex(good.fileHeader().Characteristics | pe::kFileRelocsStripped) +
             ", relocations stripped, but a gauge module must be movable from its base"),
    // The base relocations: the base they fit, each block and each entry.
    CASE("ImageBaseTheRelocationsDoNotFit",
         f.editOptionalHeader([](pe::OptionalHeader32& o) { o.ImageBase = 0x20000000; }),
         "BaseRelocation[0].entry[0]: the word at " + hex(good.firstRelocated()) + " holds " +
             hex(good.get32(good.at(good.firstRelocated()))) + ", outside the image 0x20000000.." +
             hex(0x20000000 + good.imageSize()) + " (OptionalHeader.ImageBase 0x20000000)"),
    CASE("NoRelocations", f.setDirectory(pe::kBaseRelocationDirectory, 0, 0),
         "BaseRelocationDirectory: none, but a gauge module must be movable from its base"),
    CASE("RelocationBlockTooLong",
         f.edit<pe::BaseRelocation>(f.relocationBlockAt(0), [](auto& b) { b.SizeOfBlock = 0x1000; }),
         "BaseRelocation[0].SizeOfBlock: 0x1000, expected a multiple of 4 from 8 to the " +
             hex(good.directory(pe::kBaseRelocationDirectory).Size) + " bytes left in the directory"),
    CASE("RelocationBlockOutsideImage",
         f.edit<pe::BaseRelocation>(f.relocationBlockAt(0), [&](auto& b) { b.VirtualAddress = f.pastTheImage(); }),
         "BaseRelocation[0].VirtualAddress: " + hex(good.pastTheImage()) + " outside the image"),
    // The first entry's type, HIGHLOW (3), made 11.
    CASE("RelocationEntryOfUnknownType", f.bytes[f.relocationBlockAt(0) + 9] |= 0xA0,
         "BaseRelocation[0].entry[0]: type 11, expected HIGHLOW (3) or padding (0)"),
    CASE("RelocationIntoTheHeaders",
         f.edit<pe::BaseRelocation>(f.relocationBlockAt(0), [](auto& b) { b.VirtualAddress = 0; }),
         "BaseRelocation[0].entry[0]: " + hex(good.firstRelocated() & 0xFFF) + " is not in the bytes of one section"),
    // The directory made to end 0x14 bytes into the second block.
    CASE("RelocationBlockPastItsDirectory",
         f.setDirectory(pe::kBaseRelocationDirectory, f.relocationRva(), f.relocationBlockSize(0) + 0x14),
         "BaseRelocation[1].SizeOfBlock: " + hex(good.relocationBlockSize(good.relocationBlockSize(0))) +
             ", expected a multiple of 4 from 8 to the 0x14 bytes left in the directory"),
    CASE("RelocationOfTheNextBlock", f.relocationOfTheNextBlock(),
         "BaseRelocation[0].entry[0]: the word at " + hex(good.scratch() + 10) +
             " lies in the relocation data itself (" + hex(good.scratch()) + " + 0x18)"),
    CASE("RelocationOfAWordTwice", f.relocateTheFirstWordTwice(),
         "BaseRelocation[0].entry[1]: the word at " + hex(good.firstRelocated()) +
             " is relocated twice, by BaseRelocation[0].entry[0] too"),
    CASE("RelocationsOntoTheCode", f.setDirectory(pe::kBaseRelocationDirectory, f.code().rva, 0x10),
         "BaseRelocationDirectory.VirtualAddress: " + hex(good.code().rva) + " lies in the code, " +
             ModuleBytes::named(good.code())),
    // Every other data directory: outside the image, onto the code, or with a damaged entry.
    CASE("ExportsOutsideImage",
         f.setDirectory(pe::kExportDirectory, f.farPastTheImage(), f.directory(pe::kExportDirectory).Size),
         "ExportDirectory.VirtualAddress: " + hex(good.farPastTheImage()) + " outside the image"),
    // The export directory's size made to reach a page past the image's end.
    CASE("ExportsPastImageEnd",
         f.setDirectory(pe::kExportDirectory, f.directory(pe::kExportDirectory).VirtualAddress,
                        f.pastTheImage() - f.directory(pe::kExportDirectory).VirtualAddress),
         "ExportDirectory.Size: " + hex(good.pastTheImage() - good.directory(pe::kExportDirectory).VirtualAddress) +
             " runs past the end of the image (" + hex(good.directory(pe::kExportDirectory).VirtualAddress) +
             " + " + hex(good.pastTheImage() - good.directory(pe::kExportDirectory).VirtualAddress) + " > " +
             hex(good.imageSize()) + ")"),
    CASE("ExportNamesOutsideImage",
         f.edit<pe::ExportDirectory>(f.exportDirectoryAt(), [&](auto& e) { e.AddressOfNames = f.farPastTheImage(); }),
         "ExportDirectory.AddressOfNames: " + hex(good.farPastTheImage()) + " outside the image"),
    // The first name's ordinal made to name a function five past the last.
    CASE("ExportOrdinalOutsideFunctions",
         f.put16(f.at(f.exports().AddressOfNameOrdinals), static_cast<uint16_t>(f.exports().NumberOfFunctions + 5)),
         "ExportDirectory.AddressOfNameOrdinals[0]: " + std::to_string(good.exports().NumberOfFunctions + 5) +
             ", outside the " + std::to_string(good.exports().NumberOfFunctions) + " functions"),
    CASE("ImportsOutsideImage", f.setDirectory(pe::kImportDirectory, f.farPastTheImage(), 0x28),
         "ImportDirectory.VirtualAddress: " + hex(good.farPastTheImage()) + " outside the image"),
    CASE("ImportsOntoTheCode", f.setDirectory(pe::kImportDirectory, f.code().rva, 0x28),
         "ImportDirectory.VirtualAddress: " + hex(good.code().rva) + " lies in the code, " +
             ModuleBytes::named(good.code())),
    CASE("ImportsWithoutSize", f.setDirectory(pe::kImportDirectory, f.resources().rva, 0),
         "ImportDirectory.Size: 0 with VirtualAddress " + hex(good.resources().rva)),
    CASE("ImportNameOutsideImage",
         (f.setDirectory(pe::kImportDirectory, f.scratch(), 40),
          f.words(f.scratch(), {0, 0, 0, f.farPastTheImage(), f.scratch() + 64, 0, 0, 0, 0, 0})),
         "ImportDescriptor[0].Name: " + hex(good.farPastTheImage()) + " outside the image"),
    CASE("ImportThunkNameOutsideImage",
         (f.setDirectory(pe::kImportDirectory, f.scratch(), 40),
          f.words(f.scratch(), {0, 0, 0, f.scratch() + 64, f.scratch() + 72, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                'k', 0, f.farPastTheImage(), 0})),
         "ImportDescriptor[0].FirstThunk[0] (name): " + hex(good.farPastTheImage() + 2) + " outside the image"),
    CASE("ResourcesOutsideImage",
         f.setDirectory(pe::kResourceDirectory, f.farPastTheImage(), f.directory(pe::kResourceDirectory).Size),
         "ResourceDirectory.VirtualAddress: " + hex(good.farPastTheImage()) + " outside the image"),
    // The root table's entry[0] made to lead back to the root table.
    CASE("ResourceTablePointingAtItself",
         f.edit<pe::ResourceDirectoryEntry>(f.resourceAt(sizeof(pe::ResourceDirectory)),
                                            [](auto& e) { e.OffsetToData = pe::kResourceSubdirectory; }),
         "ResourceDirectory.entry[0].OffsetToData: 0x80000000, a table already reached through another entry"),
    CASE("ResourceFanOutOfSharedTables", f.resourceFanOut(),
         "ResourceDirectory.entry[0].entry[1].OffsetToData: 0x80000800, a table already reached through "
         "another entry"),
    CASE("ResourceCountsPastTheDirectory",
         f.edit<pe::ResourceDirectory>(f.resourceAt(0), [](auto& t) {
           // Both counts take the largest value of a 16-bit field. Together they claim 131070
           // entries of 8 bytes each, 1048560 bytes, whereas a sum kept in 16 bits would wrap to
           // 65534.
           t.NumberOfNamedEntries = 0xFFFF;
           t.NumberOfIdEntries = 0xFFFF;
         }),
         "ResourceDirectory.NumberOfIdEntries: 65535 and 65535 named, more entries than the " +
             hex(good.directory(pe::kResourceDirectory).Size - sizeof(pe::ResourceDirectory)) +
             " bytes after the table hold"),
    CASE("ResourceLargerThanTheFile", f.editFirstLeaf([](pe::ResourceDataEntry& d) { d.Size = 0x100000; }),
         "ResourceDirectory.entry[0].entry[0].entry[0].Size: 0x100000, larger than the file (" +
             hex(good.bytes.size()) + " bytes)"),
    // The first leaf's size made to reach past the resource section's end, to a whole page.
    CASE("ResourceDataPastItsSection",
         f.editFirstLeaf([&](pe::ResourceDataEntry& d) { d.Size = f.leafPastItsSection(); }),
         "ResourceDirectory.entry[0].entry[0].entry[0].OffsetToData: " + hex(good.firstLeafEntry().OffsetToData) +
             " + " + hex(good.leafPastItsSection()) + " is not in the bytes of one section"),
    CASE("ExceptionsOntoTheCode", f.setDirectory(pe::kExceptionDirectory, f.code().rva, 0x10),
         "ExceptionDirectory.VirtualAddress: " + hex(good.code().rva) + " lies in the code, " +
             ModuleBytes::named(good.code())),
    // Certificates that start 8 bytes before the file's end and run on for 0x100.
    CASE("CertificatesPastFileEnd",
         f.setDirectory(pe::kSecurityDirectory, static_cast<uint32_t>(f.bytes.size()) - 8, 0x100),
         "SecurityDirectory.Size: file bytes " + hex(good.bytes.size() - 8) +
             " + 0x100 run past the end of the file (" + hex(good.bytes.size()) + " bytes)"),
    CASE("DebugDataPastFileEnd",
         (f.setDirectory(pe::kDebugDirectory, f.scratch(), 28),
          f.words(f.scratch(), {0, 0, 0, 2, 0x100, 0, 0x100000})),
         "DebugDirectory[0].PointerToRawData: 0x100000 + 0x100 runs past the end of the file"),
    CASE("ArchitectureDirectoryPresent", f.setDirectory(pe::kArchitectureDirectory, f.resources().rva, 8),
         "ArchitectureDirectory: " + hex(good.resources().rva) + " (Size 0x8), expected none"),
    CASE("GlobalPointerPresent", f.setDirectory(pe::kGlobalPtrDirectory, f.resources().rva, 8),
         "GlobalPtrDirectory: " + hex(good.resources().rva) + " (Size 0x8), expected none"),
    CASE("TLSOutsideImage", f.setDirectory(pe::kTlsDirectory, f.farPastTheImage(), 0x18),
         "TLSDirectory.VirtualAddress: " + hex(good.farPastTheImage()) + " outside the image"),
    CASE("TLSOntoTheCode", f.setDirectory(pe::kTlsDirectory, f.code().rva, 0x18),
         "TLSDirectory.VirtualAddress: " + hex(good.code().rva) + " lies in the code, " +
             ModuleBytes::named(good.code())),
    // A TLS directory whose one callback is the start of the module's records.
    CASE("TLSCallbackInData",
         (f.setDirectory(pe::kTlsDirectory, f.scratch(), 24),
          f.words(f.scratch(), {0, 0, f.imageBase() + f.data().rva, f.imageBase() + f.scratch() + 32, 0, 0, 0, 0,
                                f.imageBase() + f.data().rva, 0})),
         "TLSDirectory.AddressOfCallBacks[0]: " + hex(good.imageBase() + good.data().rva) + " is not in the code"),
    CASE("TLSIndexReadOnly",
         (f.setDirectory(pe::kTlsDirectory, f.scratch(), 24),
          f.words(f.scratch(), {0, 0, f.imageBase() + f.readOnly().rva, 0, 0, 0})),
         "TLSDirectory.AddressOfIndex: " + hex(good.imageBase() + good.readOnly().rva) +
             " lies in read-only memory, but the loader writes there"),
    CASE("LoadConfigOutsideImage", f.setDirectory(pe::kLoadConfigDirectory, f.farPastTheImage(), 0x40),
         "LoadConfigDirectory.VirtualAddress: " + hex(good.farPastTheImage()) + " outside the image"),
    CASE("LoadConfigOntoTheCode", f.setDirectory(pe::kLoadConfigDirectory, f.insideTheCode(0x40), 0x40),
         "LoadConfigDirectory.VirtualAddress: " + hex(good.insideTheCode(0x40)) + " lies in the code, " +
             ModuleBytes::named(good.code())),
    CASE("SecurityCookieReadOnly",
         (f.setDirectory(pe::kLoadConfigDirectory, f.scratch(), 0x48), f.zero(f.scratch(), 0x48),
          f.words(f.scratch(), {0x48}), f.words(f.scratch() + 0x3C, {f.imageBase() + f.readOnly().rva})),
         "LoadConfigDirectory.SecurityCookie: " + hex(good.imageBase() + good.readOnly().rva) +
             " lies in read-only memory, but the loader writes there"),
    CASE("BoundImportOutsideImage", f.setDirectory(pe::kBoundImportDirectory, f.farPastTheImage(), 0x10),
         "BoundImportDirectory.VirtualAddress: " + hex(good.farPastTheImage()) + " outside the image"),
    CASE("BoundImportNameOutsideDirectory",
         (f.setDirectory(pe::kBoundImportDirectory, f.scratch(), 16), f.words(f.scratch(), {1, 0x40, 0, 0})),
         "BoundImportDescriptor[0].OffsetModuleName: 0x40 outside the directory"),
    CASE("IATOntoTheCode", f.setDirectory(pe::kIatDirectory, f.code().rva, 8),
         "IATDirectory.VirtualAddress: " + hex(good.code().rva) + " lies in the code, " +
             ModuleBytes::named(good.code())),
    CASE("DelayImportWithAbsoluteAddresses",
         (f.setDirectory(pe::kDelayImportDirectory, f.scratch(), 64),
          f.words(f.scratch(), {0, f.scratch() + 0x80, 0, 0, 0, 0, 0, 0})),
         "DelayImportDescriptor[0].Attributes: 0x0, expected 1 (addresses as RVAs)"),
    CASE("DelayImportOutsideImage", f.setDirectory(pe::kDelayImportDirectory, f.farPastTheImage(), 32),
         "DelayImportDirectory.VirtualAddress: " + hex(good.farPastTheImage()) + " outside the image"),
    CASE("COMDescriptorPresent", f.setDirectory(pe::kComDescriptorDirectory, f.resources().rva, 0x48),
         "COMDescriptorDirectory: " + hex(good.resources().rva) +
             ", but a gauge module is native code, not a .NET assembly"),
};

// The same damage to the module moved to 0x400000, where the test program itself lies: a base
// that is taken, so that whoever maps it must relocate it.
constexpr uint32_t kTakenBase = 0x400000;

// Each case moves the module first and damages it afterwards, so the move works on whole headers
// and relocations. The messages are still built from the unmoved file: they quote RVAs, sizes and
// offsets, none of which depends on the base.
const DamagedCase kDamagedAtTakenBase[] = {
    CASE("RelocationBlockPastItsDirectory",
         (f.moveTo(kTakenBase),
          f.setDirectory(pe::kBaseRelocationDirectory, f.relocationRva(), f.relocationBlockSize(0) + 0x14)),
         "BaseRelocation[1].SizeOfBlock: " + hex(good.relocationBlockSize(good.relocationBlockSize(0))) +
             ", expected a multiple of 4 from 8 to the 0x14 bytes left in the directory"),
    CASE("RelocationOfTheNextBlock", (f.moveTo(kTakenBase), f.relocationOfTheNextBlock()),
         "BaseRelocation[0].entry[0]: the word at " + hex(good.scratch() + 10) +
             " lies in the relocation data itself (" + hex(good.scratch()) + " + 0x18)"),
    CASE("RelocationOfAWordTwice", (f.moveTo(kTakenBase), f.relocateTheFirstWordTwice()),
         "BaseRelocation[0].entry[1]: the word at " + hex(good.firstRelocated()) +
             " is relocated twice, by BaseRelocation[0].entry[0] too"),
    // Moved to a low base that a hand mapper may find free where a loader does not take it.
    CASE("RelocationOfAWordTwiceAtALowBase", (f.moveTo(0x10000), f.relocateTheFirstWordTwice()),
         "BaseRelocation[0].entry[1]: the word at " + hex(good.firstRelocated()) +
             " is relocated twice, by BaseRelocation[0].entry[0] too"),
    CASE("ResourceTablePointingAtItself",
         (f.moveTo(kTakenBase), f.edit<pe::ResourceDirectoryEntry>(f.resourceAt(sizeof(pe::ResourceDirectory)),
                                                                   [](auto& e) { e.OffsetToData = pe::kResourceSubdirectory; })),
         "ResourceDirectory.entry[0].OffsetToData: 0x80000000, a table already reached through another entry"),
    CASE("ResourceFanOutOfSharedTables", (f.moveTo(kTakenBase), f.resourceFanOut()),
         "ResourceDirectory.entry[0].entry[1].OffsetToData: 0x80000800, a table already reached through "
         "another entry"),
    CASE("ResourceLargerThanTheFile",
         (f.moveTo(kTakenBase), f.editFirstLeaf([](pe::ResourceDataEntry& d) { d.Size = 0x100000; })),
         "ResourceDirectory.entry[0].entry[0].entry[0].Size: 0x100000, larger than the file (" +
             hex(good.bytes.size()) + " bytes)"),
};

#undef CASE

// GoogleTest finds this overload through the parameter's namespace and prints the case's name for
// a failed case, where it would otherwise dump the bytes of the struct.
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

// Only carries the parameter. The two instantiations register it under their own prefixes, so the
// plain tests further down can use the suite name DamagedFile without clashing with this fixture.
class DamagedFile : public testing::TestWithParam<DamagedCase> {};

// Takes one case from either table through the whole path: copy the good file, damage the copy,
// write it out, and have both ways of opening it refuse it with the line computed from the good
// file.
TEST_P(DamagedFile, IsRefusedBeforeAnyLoaderSeesIt) {
  const ModuleBytes good{hosttest::readFile(modulePath("k.throttle.gau"))};
  ModuleBytes damaged = good;
  GetParam().damage(damaged);
  // Stops a case whose edit changed nothing, for example by writing a value that the build already
  // had. Without this the refusals below would fail with no hint at the cause.
  ASSERT_NE(damaged.bytes, good.bytes);
  const std::string path = writeDamaged(damaged);
  const std::string expected = "damaged.gau: " + GetParam().error(good);
  expectRefusedByMapperAndLoader(path, expected);
  EXPECT_EQ(GetModuleHandleA("damaged.gau"), nullptr);  // never handed to the loader
  DeleteFileA(path.c_str());
}

// The case's name becomes the end of the test's name, so within one table names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Defects, DamagedFile, testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });
// The prefix keeps these apart from the first table's tests, which is why names such as
// RelocationOfAWordTwice can stand in both.
INSTANTIATE_TEST_SUITE_P(AtATakenBase, DamagedFile, testing::ValuesIn(kDamagedAtTakenBase),
                         [](const auto& info) { return std::string(info.param.name); });

// The host's mapper does not lean on the file check: handed the damaged relocations directly,
// at a taken base, it refuses them without relocating a word outside the image.
TEST(DamagedFile, TheMapperAloneBoundsTheRelocations) {
  const ModuleBytes good{hosttest::readFile(modulePath("k.throttle.gau"))};
  // These lines are worded differently from those of the file check for the same damage: the first
  // lacks the address and size in brackets, the second says "past the directory" instead of
  // listing the sizes expected. The text thus shows that the mapper itself did the refusing.
  const std::pair<void (*)(ModuleBytes&), std::string> cases[] = {
      {[](ModuleBytes& f) { f.relocationOfTheNextBlock(); },
       "BaseRelocation[0].entry[0]: the word at " + hex(good.scratch() + 10) +
           " lies in the relocation data itself"},
      {[](ModuleBytes& f) {
         // Leaves 0x14 bytes for the second block: its 8-byte header, which can still be read, and
         // room for six 2-byte entries. The block's own size then reaches beyond the directory.
         f.setDirectory(pe::kBaseRelocationDirectory, f.relocationRva(), f.relocationBlockSize(0) + 0x14);
       },
       "BaseRelocation[1].SizeOfBlock: " + hex(good.relocationBlockSize(good.relocationBlockSize(0))) +
           ", past the directory"},
  };
  for (const auto& [patch, error] : cases) {
    // A fresh copy for each case, so that the first damage does not carry over into the second.
    ModuleBytes damaged = good;
    // The move comes before the damage because it needs sound relocations, and it must happen at
    // all because an image that gets its preferred base has no need to be relocated.
    damaged.moveTo(kTakenBase);
    patch(damaged);
    // Maps straight from the bytes in memory, with no call to checkPeFile before it. The size
    // limit is the one that gauge modules get, so it does not add a refusal of its own.
    const auto mapped =
        host::HandMappedImage::map(host::PeView(damaged.bytes), host::kGaugeModuleFile.maxImageSize);
    EXPECT_FALSE(mapped.ok());
    EXPECT_EQ(mapped.reason(), error);
  }
}

// Undamaged, the module moved to a taken base is relocated by both mappers and reads the same.
TEST(DamagedFile, ModuleMovedToATakenBaseIsRelocated) {
  ModuleBytes moved{hosttest::readFile(modulePath("k.throttle.gau"))};
  moved.moveTo(kTakenBase);
  const std::string path = writeDamaged(moved);
  // The unmoved module is the yardstick for both passes of the loop.
  const auto original = host::Module::map(modulePath("k.throttle.gau"));
  ASSERT_TRUE(original.ok()) << original.reason();
  for (const bool byHand : {true, false}) {
    SCOPED_TRACE(byHand ? "mapped by the host" : "loaded");
    const auto module = byHand ? host::Module::map(path) : host::Module::load(path);
    ASSERT_TRUE(module.ok()) << module.reason();
    // The header must still ask for the taken base while the image lies somewhere else. Only the
    // two checks together show that relocation took place; an image that got its preferred base
    // would read correctly without any.
    EXPECT_EQ((*module)->preferredBase(), kTakenBase);
    EXPECT_NE((*module)->base(), kTakenBase);
    // The counts are compared and not the element pointers, which differ between two images at
    // different addresses.
    EXPECT_EQ((*module)->elements().size(), (*original)->elements().size());
    EXPECT_EQ((*module)->resources().size(), (*original)->resources().size());
    EXPECT_EQ((*module)->bitmap(0x1000), (*original)->bitmap(0x1000));
  }
  // Each pass has let go of its module by the end of the loop. Windows does not delete a file that
  // is still mapped as an image.
  DeleteFileA(path.c_str());
}

// Records the file check passes and the image checks refuse: the image the host maps itself
// and the one the loader maps hold the same bytes, wherever either lies, so both refuse with
// the same line (and inspect refuses before it prints anything).
struct ImageCase {
  const char* name;
  uint32_t base;  // where the module is moved first; 0 for its own base
  // The good module serves only to find fields: the address of a field less the module's base is
  // the RVA to patch in the file, whichever base that file has been moved to.
  void (*patch)(ModuleBytes& file, host::Module& good);  // after the move
  // Receives the file as it was before the move as well, so a case with another base has to put
  // that base into its message itself.
  std::string (*error)(const ModuleBytes& good, host::Module& module);  // after "damaged.gau: "
};

// The pointer must lie inside this same module's image. With the image at 0x10000000 a field at
// 0x10003010 gives 0x3010, a number that holds for the file and for every other mapping of it.
uint32_t rvaIn(const host::Module& m, const void* field) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(field) - m.base());
}


// The first 16-byte-aligned RVA past the VirtualSize of the section that holds the gauge's
// header, in the file bytes of the page that ends its memory: a loader maps whole pages of the
// file, so they are in the image, and the name runs into them.
uint32_t pastItsVirtualSize(const ModuleBytes& f, host::Module& good) {
  // The section is found through the place of the name pointer in the gauge's header, not through
  // the text it points to, which may lie in another section.
  const host::PeSection records = f.sectionOf(rvaIn(good, &good.gauge().name));
  // A remainder below 0xFF0 rounds up to 0xFF0 at most, which leaves at least 16 bytes of the page
  // for the four that the damaged name needs.
  EXPECT_LT(records.memorySize % 0x1000, 0xFF0u) << "the records' section has no slack in its last page";
  // Rounds up to the next multiple of 16 and leaves an exact multiple alone: 0x3A24 plus 0xF is
  // 0x3A33, and clearing the low four bits gives 0x3A30.
  return (static_cast<uint32_t>(records.memoryEnd()) + 0xF) & ~0xFu;
}

// Places the text "ab", an unprintable byte and a terminator behind the section's declared end,
// then points the gauge's name at it. A refusal that quotes byte 0x01 proves that the check read
// those bytes. Had the memory there been filled with zeros, the name would have ended at once and
// the message would differ.
void nameInTheSlack(ModuleBytes& f, host::Module& good) {
  const char text[] = {'a', 'b', 0x01, 0};
  const uint32_t slack = pastItsVirtualSize(f, good);
  std::memcpy(&f.bytes[f.at(slack)], text, sizeof text);
  // Pointers in the file are absolute, so the RVA is added to the base that the file has at this
  // moment. The word keeps its relocation, which carries it along to wherever the image ends up.
  f.put32(f.at(rvaIn(good, &good.gauge().name)), f.imageBase() + slack);
}

// Turns the entry for the update routine's pointer into padding. The block keeps its length and
// the file stays well formed, so the file check has nothing to object to, but the pointer is no
// longer adjusted when the image moves.
void updateNotRelocated(ModuleBytes& f, host::Module& good) {
  f.put16(f.relocationEntryOf(rvaIn(good, &good.gauge().routines.update)), 0);  // padding
}

// Builds the expected line for a module whose preferred base is the one given. The mapped module
// only tells where the field lies; the value comes from the file's bytes, where it has not been
// relocated.
std::string notRelocatedLine(const ModuleBytes& good, host::Module& module, uint32_t base) {
  // The word read here still includes the original base. The next line takes that off and adds the
  // case's base: 0x10001230 in a file based at 0x10000000 becomes 0x401230 for a base of 0x400000.
  const uint32_t update = good.get32(good.at(rvaIn(module, &module.gauge().routines.update)));
  return "GaugeHeader.routines.update: " + host::formatAddress(update - good.imageBase() + base) +
         ", but no base relocation names this word, so it points into the image only at the "
         "preferred base " + host::formatAddress(base);
}

// The same two damages at different bases. The expected addresses are always those of the
// preferred base, never those where the image happened to land, and so one line can hold for the
// mapper and the loader alike.
const ImageCase kImageDamage[] = {
    {"NameRunsPastItsSectionsVirtualSize", 0, nameInTheSlack,
     [](const ModuleBytes& good, host::Module& m) {
       return "GaugeHeader.name: the string at " + host::formatAddress(good.imageBase() + pastItsVirtualSize(good, m)) +
              " holds byte 0x01, which is not printable text";
     }},
    {"NameRunsPastItsSectionsVirtualSizeAtATakenBase", kTakenBase, nameInTheSlack,
     [](const ModuleBytes& good, host::Module& m) {
       // The good file still has its own base, so the taken one is written in here; the RVA is the
       // same in both.
       return "GaugeHeader.name: the string at " + host::formatAddress(kTakenBase + pastItsVirtualSize(good, m)) +
              " holds byte 0x01, which is not printable text";
     }},
    {"RoutineNotRelocated", 0, updateNotRelocated,
     [](const ModuleBytes& good, host::Module& m) { return notRelocatedLine(good, m, good.imageBase()); }},
    {"RoutineNotRelocatedAtATakenBase", kTakenBase, updateNotRelocated,
     [](const ModuleBytes& good, host::Module& m) { return notRelocatedLine(good, m, kTakenBase); }},
    {"RoutineNotRelocatedAtALowBase", 0x10000, updateNotRelocated,
     [](const ModuleBytes& good, host::Module& m) { return notRelocatedLine(good, m, 0x10000); }},
};

void PrintTo(const ImageCase& c, std::ostream* out) { *out << c.name; }

// Only carries the parameter, like DamagedFile, but for damage that lies in the gauge's records
// and not in the file's structure.
class DamagedImage : public testing::TestWithParam<ImageCase> {};

TEST_P(DamagedImage, IsRefusedAlikeMappedByHandOrLoaded) {
  const ImageCase& c = GetParam();
  // The same file is opened twice in this test: mapped here to find out where its records lie, and
  // read as plain bytes below to be patched. The mapped one stays unharmed and must live until the
  // expected line has been built.
  const auto good = host::Module::map(modulePath("k.throttle.gau"));
  ASSERT_TRUE(good.ok()) << good.reason();
  const ModuleBytes original{hosttest::readFile(modulePath("k.throttle.gau"))};
  ModuleBytes damaged = original;
  // Moved as a linker would have written it for that base; the patch finds its fields by RVA.
  if (c.base) damaged.moveTo(c.base);
  // Patching comes last because nameInTheSlack forms its pointer from the file's current base, and
  // updateNotRelocated removes an entry that describes a word the move has to shift.
  c.patch(damaged, **good);
  const std::string path = writeDamaged(damaged);
  const std::string expected = "damaged.gau: " + c.error(original, **good);
  expectRefusedByMapperAndLoader(path, expected);
  DeleteFileA(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Records, DamagedImage, testing::ValuesIn(kImageDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// Records that would overflow the drawing arithmetic or place an element outside any picture:
// one field of a built module set far out, found through the records of the good module.
struct BoundsCase {
  const char* name;
  // The module is chosen for the kind of element it holds, since sliders and needles have
  // different fields.
  const char* file;
  // An address in the mapped good module, which the test converts to a position in the file.
  uintptr_t (*field)(const host::Module& good);  // the field's address in the good module
  // Raw bytes let one table hold integers and doubles. Their number must be the width of the
  // field, because the test overwrites exactly that many.
  std::vector<uint8_t> value;  // its new bytes
  const char* error;  // after "damaged.gau: "
};

// Copies the value's bytes as they lie in memory, which on x86 is the low byte first, as in the
// file: the 32-bit integer 40000, 0x9C40, gives 40 9C 00 00. The type of the argument decides the
// length, which is why the table spells out int32_t. It must be a type that can be copied
// bytewise.
template <typename T>
std::vector<uint8_t> bytesOf(T value) {
  std::vector<uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// The offset counts bytes from the start of the element. A point begins with x, so the offset of
// the point alone reaches x and four more bytes reach y, as the slider position case does. The
// element must exist: index 0 is the static image at the root, index 1 the part that moves.
uintptr_t fieldOf(const host::Module& m, size_t element, size_t offset) {
  return reinterpret_cast<uintptr_t>(m.elements()[element]) + offset;
}

// The cast is right only for a module whose second element is a needle; the table uses it with the
// tachometer and the oil gauge. The reference points into the mapped image and ends with the
// module.
const gauge::NeedleElement& needle(const host::Module& m) {
  return *reinterpret_cast<const gauge::NeedleElement*>(m.elements()[1]);
}

// Covers both ends of the integer range, values just moderately too large, infinity and NaN. The
// most negative integer has no positive counterpart in 32 bits, so even negating it overflows. NaN
// compares false with every limit, so a check that only asks whether a value is too low or too
// high would let it pass. The last case shows that a row's value may be any finite number: the
// limits in its message are those of a double.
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

// Only carries the parameter. The plain test on mouse areas below shares the suite name, which
// works because this one is registered under the prefix Fields.
class OutOfBoundsRecord : public testing::TestWithParam<BoundsCase> {};

TEST_P(OutOfBoundsRecord, IsRefusedWithTheFieldNamed) {
  const BoundsCase& c = GetParam();
  const auto good = host::Module::map(modulePath(c.file));
  ASSERT_TRUE(good.ok()) << good.reason();
  ModuleBytes damaged{hosttest::readFile(modulePath(c.file))};
  // Goes from address to RVA by taking off the base of the good image, then from RVA to file
  // offset through the section table. If a section starts at RVA 0x3000 and its bytes at file
  // offset 0x1E00, a field at RVA 0x3010 is found at offset 0x1E10.
  const size_t offset = damaged.at(static_cast<uint32_t>(c.field(**good) - (*good)->base()));
  // Overwrites in place, so the file keeps its size and every other offset stays valid.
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
  // The good module is really loaded here and not just mapped, since its Install routine has to
  // run before the place of the mouse-area list is known.
  auto good = hosttest::loadModule("k.throttle.gau");
  ASSERT_NE(good, nullptr);
  // Kept as a number because it is needed after the run has ended. Later it is only used to work
  // out an offset from the module's base and is never followed as a pointer.
  uintptr_t width = 0;
  {
    host::GaugeRun host(*good);
    test_modules::callRoutine(host, host::Routine::Install);
    ASSERT_EQ(host.fault(), std::nullopt);
    // The test damages the second area, so a shorter list must stop it before index 1 is read.
    ASSERT_GE(host.mouseAreas().size(), 2u);
    width = reinterpret_cast<uintptr_t>(&host.mouseAreas()[1].box.width);
    // Balances the Install above before the run goes out of scope.
    test_modules::callRoutine(host, host::Routine::Kill);
  }
  ModuleBytes damaged{hosttest::readFile(modulePath("k.throttle.gau"))};
  // All bits set reads as -1 in a signed 32-bit field, the value that the expected fault quotes.
  damaged.put32(damaged.at(static_cast<uint32_t>(width - good->base())), 0xFFFFFFFF);
  const std::string path = writeDamaged(damaged);
  {
    auto module = host::Module::load(path);
    // Loading must succeed in spite of the bad width: nothing in the records leads to the list, so
    // the box can first be judged during Install.
    ASSERT_TRUE(module.ok()) << module.reason();
    host::GaugeRun host(**module);
    // Install itself reports failure, and the fault names the area and the field with the
    // permitted range. A width may be zero but not negative, unlike a position.
    EXPECT_FALSE(host.call(host::Routine::Install));
    EXPECT_EQ(host.fault(), "InstallMouseAreas: MouseArea[1].box.width: -1, outside 0..16384");
  }
  // The block above ends the run and releases the module first, as Windows keeps the file of a
  // loaded module from being deleted.
  DeleteFileA(path.c_str());
}

TEST(FileCheck, WindowsMessagesNameTheFile) {
  EXPECT_EQ(host::windowsMessage(ERROR_BAD_EXE_FORMAT, "bad.gau"),
            "Bad EXE format for bad.gau (Windows error 193)");
  // A code that the host has its own words for comes back as those words alone, without the file's
  // name or the error number that the line above carries.
  EXPECT_EQ(host::windowsMessage(ERROR_FILE_NOT_FOUND, "bad.gau"), "no such file");
  // A code the host has words for reads the same in a load's line as in a file's.
  for (const DWORD code : {ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL})
    EXPECT_EQ(host::windowsMessage(code, "bad.gau"), host::errorWords(code)) << code;
}

// The PE reader asks of a file only what its reader demands: what the gauge module's demands
// refuse as no gauge module, a reader that asks only for the bounds takes; and the bounds are
// the reader's own.
TEST(FileCheck, AsksOnlyWhatItsReaderDemands) {
  const ModuleBytes good{hosttest::readFile(modulePath("k.throttle.gau"))};
  // Sets the two size limits to those of a gauge module and leaves every other demand at its
  // default, so a difference between the two checks below can only come from those other demands.
  constexpr host::FileDemands kBoundsOnly{.maxImageSize = host::kGaugeModuleFile.maxImageSize,
                                          .maxSections = host::kGaugeModuleFile.maxSections};
  // Each patch gives a file that is still a sound PE file but lacks something a gauge module
  // needs, or has something it must not have.
  const std::pair<const char*, void (*)(ModuleBytes&)> kinds[] = {
      {"relocations stripped",
       [](ModuleBytes& f) { f.editFileHeader([](pe::FileHeader& h) { h.Characteristics |= pe::kFileRelocsStripped; }); }},
      {"no base relocations", [](ModuleBytes& f) { f.setDirectory(pe::kBaseRelocationDirectory, 0, 0); }},
      {"a .NET descriptor",
       [](ModuleBytes& f) { f.setDirectory(pe::kComDescriptorDirectory, f.resources().rva, 0x48); }},
  };
  for (const auto& [kind, patch] : kinds) {
    SCOPED_TRACE(kind);
    ModuleBytes other = good;
    patch(other);
    EXPECT_FALSE(host::checkPeFile(host::PeView(other.bytes), host::kGaugeModuleFile).ok());
    // Compares the reason and not just success, so that an unexpected refusal prints its line. An
    // accepted file has an empty reason.
    EXPECT_EQ(host::checkPeFile(host::PeView(other.bytes), kBoundsOnly).reason(), "");
  }
  const host::PeView file(good.bytes);
  // The limits tried below are only exceeded if the module is larger than 0x4000 bytes and has
  // more than two sections. A smaller build stops here instead of failing with a puzzling message.
  ASSERT_GT(good.imageSize(), 0x4000u);
  ASSERT_GT(good.sections().size(), 2u);
  EXPECT_EQ(host::checkPeFile(file, {.maxImageSize = 0x4000, .maxSections = 96}).reason(),
            "OptionalHeader.SizeOfImage: " + hex(good.imageSize()) + ", expected 1 to 0x4000 bytes");
  // The image limit equals the module's exact size, which must still be accepted, so that the
  // section count is what gets refused.
  EXPECT_EQ(host::checkPeFile(file, {.maxImageSize = good.imageSize(), .maxSections = 2}).reason(),
            "FileHeader.NumberOfSections: " + std::to_string(good.sections().size()) + ", expected 1 to 2");
}

// The counterpart to all the refusals: checks strict enough to reject a sound module would satisfy
// the damage tests, and this one would catch them. It also covers the three modules that the
// header and section damages are never applied to.
TEST(FileCheck, EveryBuiltModulePasses) {
  for (const char* file : {"VELK_TORVANE_RPM.gau", "Quon.Oil.gau", "k.throttle.gau", "k.mixture.gau"}) {
    SCOPED_TRACE(file);
    const auto mapped = host::Module::map(modulePath(file));
    EXPECT_TRUE(mapped.ok());
    EXPECT_EQ(mapped.reason(), "");
  }
}

}  // namespace
