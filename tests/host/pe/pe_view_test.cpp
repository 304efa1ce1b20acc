// The host's own PE records and the view that reads them. Each record lies as Windows' headers
// declare it (its size, and the offset of every field the host reads), each constant has
// Windows' value, and the view of a built module file finds its headers, and stops at the part
// a file cut short no longer holds whole.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "module_files.h"
#include "pe/format.h"
#include "pe/view.h"

namespace {

using hosttest::modulePath;
namespace pe = host::pe;

// One field of the host's record at the offset of the same field of Windows' record.
#define SAME_FIELD(ours, theirs, field, theirField) \
  static_assert(offsetof(pe::ours, field) == offsetof(theirs, theirField))

// These checks run while the file compiles, so a record that differs stops the build before a test
// can run. The size alone would miss two fields of equal width that changed places, which is why
// the offsets are compared as well.
static_assert(sizeof(pe::DosHeader) == sizeof(IMAGE_DOS_HEADER));
SAME_FIELD(DosHeader, IMAGE_DOS_HEADER, e_magic, e_magic);
SAME_FIELD(DosHeader, IMAGE_DOS_HEADER, e_lfanew, e_lfanew);

// The cut-short test below adds this record's size to find where the optional header begins, so
// its numbers rest on this check too.
static_assert(sizeof(pe::FileHeader) == sizeof(IMAGE_FILE_HEADER));
SAME_FIELD(FileHeader, IMAGE_FILE_HEADER, Machine, Machine);
SAME_FIELD(FileHeader, IMAGE_FILE_HEADER, NumberOfSections, NumberOfSections);
SAME_FIELD(FileHeader, IMAGE_FILE_HEADER, SizeOfOptionalHeader, SizeOfOptionalHeader);
SAME_FIELD(FileHeader, IMAGE_FILE_HEADER, Characteristics, Characteristics);

// The 32-bit record is named outright because Windows' plain IMAGE_OPTIONAL_HEADER follows the
// target being compiled and would be the 64-bit one in a 64-bit build.
static_assert(sizeof(pe::OptionalHeader32) == sizeof(IMAGE_OPTIONAL_HEADER32));
SAME_FIELD(OptionalHeader32, IMAGE_OPTIONAL_HEADER32, Magic, Magic);
SAME_FIELD(OptionalHeader32, IMAGE_OPTIONAL_HEADER32, AddressOfEntryPoint, AddressOfEntryPoint);
SAME_FIELD(OptionalHeader32, IMAGE_OPTIONAL_HEADER32, ImageBase, ImageBase);
SAME_FIELD(OptionalHeader32, IMAGE_OPTIONAL_HEADER32, SectionAlignment, SectionAlignment);
SAME_FIELD(OptionalHeader32, IMAGE_OPTIONAL_HEADER32, FileAlignment, FileAlignment);
SAME_FIELD(OptionalHeader32, IMAGE_OPTIONAL_HEADER32, SizeOfImage, SizeOfImage);
SAME_FIELD(OptionalHeader32, IMAGE_OPTIONAL_HEADER32, SizeOfHeaders, SizeOfHeaders);
SAME_FIELD(OptionalHeader32, IMAGE_OPTIONAL_HEADER32, NumberOfRvaAndSizes, NumberOfRvaAndSizes);
// The array's offset and the size of one entry, checked next, together fix where every directory
// lies: entry 5 is at 96 + 5 * 8 = 136 bytes into the optional header.
SAME_FIELD(OptionalHeader32, IMAGE_OPTIONAL_HEADER32, DataDirectory, DataDirectory);
static_assert(sizeof(pe::DataDirectoryEntry) == sizeof(IMAGE_DATA_DIRECTORY));

static_assert(sizeof(pe::SectionHeader) == sizeof(IMAGE_SECTION_HEADER));
// Windows keeps this field inside the union Misc, so the two names differ; this is why SAME_FIELD
// takes the field's name once for each record.
SAME_FIELD(SectionHeader, IMAGE_SECTION_HEADER, VirtualSize, Misc.VirtualSize);
SAME_FIELD(SectionHeader, IMAGE_SECTION_HEADER, VirtualAddress, VirtualAddress);
SAME_FIELD(SectionHeader, IMAGE_SECTION_HEADER, SizeOfRawData, SizeOfRawData);
SAME_FIELD(SectionHeader, IMAGE_SECTION_HEADER, PointerToRawData, PointerToRawData);
SAME_FIELD(SectionHeader, IMAGE_SECTION_HEADER, Characteristics, Characteristics);

static_assert(sizeof(pe::ExportDirectory) == sizeof(IMAGE_EXPORT_DIRECTORY));
SAME_FIELD(ExportDirectory, IMAGE_EXPORT_DIRECTORY, Name, Name);
SAME_FIELD(ExportDirectory, IMAGE_EXPORT_DIRECTORY, Base, Base);
SAME_FIELD(ExportDirectory, IMAGE_EXPORT_DIRECTORY, NumberOfFunctions, NumberOfFunctions);
SAME_FIELD(ExportDirectory, IMAGE_EXPORT_DIRECTORY, NumberOfNames, NumberOfNames);
SAME_FIELD(ExportDirectory, IMAGE_EXPORT_DIRECTORY, AddressOfFunctions, AddressOfFunctions);
SAME_FIELD(ExportDirectory, IMAGE_EXPORT_DIRECTORY, AddressOfNames, AddressOfNames);
SAME_FIELD(ExportDirectory, IMAGE_EXPORT_DIRECTORY, AddressOfNameOrdinals, AddressOfNameOrdinals);

static_assert(sizeof(pe::ImportDescriptor) == sizeof(IMAGE_IMPORT_DESCRIPTOR));
// In Windows' record this field shares a union with Characteristics, so the one offset holds for
// both names.
SAME_FIELD(ImportDescriptor, IMAGE_IMPORT_DESCRIPTOR, OriginalFirstThunk, OriginalFirstThunk);
SAME_FIELD(ImportDescriptor, IMAGE_IMPORT_DESCRIPTOR, Name, Name);
SAME_FIELD(ImportDescriptor, IMAGE_IMPORT_DESCRIPTOR, FirstThunk, FirstThunk);

static_assert(sizeof(pe::BaseRelocation) == sizeof(IMAGE_BASE_RELOCATION));
SAME_FIELD(BaseRelocation, IMAGE_BASE_RELOCATION, SizeOfBlock, SizeOfBlock);

static_assert(sizeof(pe::DebugDirectory) == sizeof(IMAGE_DEBUG_DIRECTORY));
SAME_FIELD(DebugDirectory, IMAGE_DEBUG_DIRECTORY, SizeOfData, SizeOfData);
SAME_FIELD(DebugDirectory, IMAGE_DEBUG_DIRECTORY, AddressOfRawData, AddressOfRawData);
SAME_FIELD(DebugDirectory, IMAGE_DEBUG_DIRECTORY, PointerToRawData, PointerToRawData);

// As with the optional header, the 32-bit form is named outright: its addresses are virtual
// addresses, not RVAs, and are 4 bytes wide only here.
static_assert(sizeof(pe::TlsDirectory32) == sizeof(IMAGE_TLS_DIRECTORY32));
SAME_FIELD(TlsDirectory32, IMAGE_TLS_DIRECTORY32, StartAddressOfRawData, StartAddressOfRawData);
SAME_FIELD(TlsDirectory32, IMAGE_TLS_DIRECTORY32, EndAddressOfRawData, EndAddressOfRawData);
SAME_FIELD(TlsDirectory32, IMAGE_TLS_DIRECTORY32, AddressOfIndex, AddressOfIndex);
SAME_FIELD(TlsDirectory32, IMAGE_TLS_DIRECTORY32, AddressOfCallBacks, AddressOfCallBacks);

static_assert(sizeof(pe::BoundImportDescriptor) == sizeof(IMAGE_BOUND_IMPORT_DESCRIPTOR));
SAME_FIELD(BoundImportDescriptor, IMAGE_BOUND_IMPORT_DESCRIPTOR, OffsetModuleName, OffsetModuleName);
SAME_FIELD(BoundImportDescriptor, IMAGE_BOUND_IMPORT_DESCRIPTOR, NumberOfModuleForwarderRefs,
           NumberOfModuleForwarderRefs);

static_assert(sizeof(pe::DelayLoadDescriptor) == sizeof(IMAGE_DELAYLOAD_DESCRIPTOR));
// Attributes is itself a union in Windows' record, so this compares where the whole 4-byte word
// starts, not a bit in it.
SAME_FIELD(DelayLoadDescriptor, IMAGE_DELAYLOAD_DESCRIPTOR, Attributes, Attributes);
SAME_FIELD(DelayLoadDescriptor, IMAGE_DELAYLOAD_DESCRIPTOR, DllNameRVA, DllNameRVA);
SAME_FIELD(DelayLoadDescriptor, IMAGE_DELAYLOAD_DESCRIPTOR, ModuleHandleRVA, ModuleHandleRVA);
SAME_FIELD(DelayLoadDescriptor, IMAGE_DELAYLOAD_DESCRIPTOR, ImportAddressTableRVA, ImportAddressTableRVA);
SAME_FIELD(DelayLoadDescriptor, IMAGE_DELAYLOAD_DESCRIPTOR, ImportNameTableRVA, ImportNameTableRVA);

static_assert(sizeof(pe::ResourceDirectory) == sizeof(IMAGE_RESOURCE_DIRECTORY));
SAME_FIELD(ResourceDirectory, IMAGE_RESOURCE_DIRECTORY, NumberOfNamedEntries, NumberOfNamedEntries);
SAME_FIELD(ResourceDirectory, IMAGE_RESOURCE_DIRECTORY, NumberOfIdEntries, NumberOfIdEntries);
static_assert(sizeof(pe::ResourceDirectoryEntry) == sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY));
// Windows declares this field and the next in unions with bit fields, where the top bit tells a
// named entry from a numbered one and a subdirectory from data. The offsets compared are those of
// the whole 4-byte words.
SAME_FIELD(ResourceDirectoryEntry, IMAGE_RESOURCE_DIRECTORY_ENTRY, Name, Name);
SAME_FIELD(ResourceDirectoryEntry, IMAGE_RESOURCE_DIRECTORY_ENTRY, OffsetToData, OffsetToData);
static_assert(sizeof(pe::ResourceDataEntry) == sizeof(IMAGE_RESOURCE_DATA_ENTRY));
// The same name means something else here: in a data entry it is an RVA, while in a directory
// entry it counts from the start of the resource directory.
SAME_FIELD(ResourceDataEntry, IMAGE_RESOURCE_DATA_ENTRY, OffsetToData, OffsetToData);
SAME_FIELD(ResourceDataEntry, IMAGE_RESOURCE_DATA_ENTRY, Size, Size);

static_assert(sizeof(pe::BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));
SAME_FIELD(BitmapInfoHeader, BITMAPINFOHEADER, biSize, biSize);
SAME_FIELD(BitmapInfoHeader, BITMAPINFOHEADER, biWidth, biWidth);
SAME_FIELD(BitmapInfoHeader, BITMAPINFOHEADER, biHeight, biHeight);
SAME_FIELD(BitmapInfoHeader, BITMAPINFOHEADER, biBitCount, biBitCount);
SAME_FIELD(BitmapInfoHeader, BITMAPINFOHEADER, biCompression, biCompression);
SAME_FIELD(BitmapInfoHeader, BITMAPINFOHEADER, biClrUsed, biClrUsed);

#undef SAME_FIELD

// With each value tied to Windows' at compile time, the tests below can use the host's constants
// alone.
static_assert(pe::kDosSignature == IMAGE_DOS_SIGNATURE);
static_assert(pe::kPeSignature == IMAGE_NT_SIGNATURE);
static_assert(pe::kMachineI386 == IMAGE_FILE_MACHINE_I386);
static_assert(pe::kOptionalHeader32Magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC);
static_assert(pe::kFileRelocsStripped == IMAGE_FILE_RELOCS_STRIPPED);
static_assert(pe::kFileExecutableImage == IMAGE_FILE_EXECUTABLE_IMAGE);
static_assert(pe::kFileDll == IMAGE_FILE_DLL);
static_assert(pe::kSectionExecute == IMAGE_SCN_MEM_EXECUTE);
static_assert(pe::kSectionRead == IMAGE_SCN_MEM_READ);
static_assert(pe::kSectionWrite == IMAGE_SCN_MEM_WRITE);
static_assert(pe::kRelocationAbsolute == IMAGE_REL_BASED_ABSOLUTE);
static_assert(pe::kRelocationHighLow == IMAGE_REL_BASED_HIGHLOW);
static_assert(pe::kOrdinalFlag == IMAGE_ORDINAL_FLAG32);
// There are 16 directories, with indexes 0 to 15, so the count used as an index is the first one
// past the end; the first test below asks for just that.
static_assert(pe::kDirectoryCount == IMAGE_NUMBEROF_DIRECTORY_ENTRIES);
static_assert(pe::kExportDirectory == IMAGE_DIRECTORY_ENTRY_EXPORT);
static_assert(pe::kResourceDirectory == IMAGE_DIRECTORY_ENTRY_RESOURCE);
static_assert(pe::kSecurityDirectory == IMAGE_DIRECTORY_ENTRY_SECURITY);
static_assert(pe::kBaseRelocationDirectory == IMAGE_DIRECTORY_ENTRY_BASERELOC);
static_assert(pe::kTlsDirectory == IMAGE_DIRECTORY_ENTRY_TLS);
static_assert(pe::kLoadConfigDirectory == IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG);
static_assert(pe::kBoundImportDirectory == IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT);
static_assert(pe::kDelayImportDirectory == IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);
static_assert(pe::kComDescriptorDirectory == IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR);
// Windows defines RT_BITMAP as a number cast to a pointer, which a static_assert cannot compare,
// so the number is written out.
static_assert(pe::kBitmapResourceType == 2);  // RT_BITMAP

TEST(PeView, FindsTheHeadersOfABuiltModule) {
  const std::vector<uint8_t> file = hosttest::readFile(modulePath("k.throttle.gau"));
  const host::PeView view(file);
  // Fatal when it fails, because everything after it reads headers and sections that a lesser
  // extent does not promise.
  ASSERT_EQ(view.extent(), host::PeExtent::SectionTable);
  EXPECT_TRUE(view.dosSigned());
  EXPECT_TRUE(view.peSigned());
  EXPECT_EQ(view.fileHeader().Machine, pe::kMachineI386);
  EXPECT_EQ(view.optionalMagic(), pe::kOptionalHeader32Magic);
  // This is the base the file asks for, not where a loader put it: the file is only read here. At
  // that base the first section, at RVA 0x1000, would start at 0x10001000.
  EXPECT_EQ(view.optionalHeader().ImageBase, 0x10000000u);
  // Also fatal, since the first section is taken by index next.
  ASSERT_EQ(view.sections().size(), view.fileHeader().NumberOfSections);
  const host::PeSection& text = view.sections()[0];
  // A section header stores its name in 8 bytes filled up with zeros; the view has to give the
  // five characters without the filling.
  EXPECT_EQ(text.name, ".text");
  EXPECT_EQ(text.rva, 0x1000u);
  EXPECT_TRUE(text.executable());
  EXPECT_FALSE(text.writable());
  // The exports lie in one section: .edata of their own, or in .data, as the linker chose.
  const pe::DataDirectoryEntry exports = view.directory(pe::kExportDirectory);
  // Checked by itself because an empty range would pass the containment test below wherever its
  // address fell inside a section.
  EXPECT_NE(exports.Size, 0u);
  // Both ends must lie in the same section. The end may equal memoryEnd(), which is one past the
  // last byte: exports at 0x5080 of size 0x80 just fit a section that ends at 0x5100.
  EXPECT_TRUE(std::ranges::any_of(view.sections(), [&](const host::PeSection& s) {
    return exports.VirtualAddress >= s.rva && exports.VirtualAddress + exports.Size <= s.memoryEnd();
  }));
  // An index past the last directory gives an empty entry instead of whatever follows the array.
  EXPECT_EQ(view.directory(pe::kDirectoryCount).Size, 0u);
}

// Most parts are tried one byte short and then exactly whole, so a bound that is off by one in
// either direction shows. The sizes come from the uncut file's own headers and follow the module
// if its layout changes.
TEST(PeView, StopsAtThePartAFileCutShortNoLongerHolds) {
  const std::vector<uint8_t> file = hosttest::readFile(modulePath("k.throttle.gau"));
  const host::PeView whole(file);
  const size_t signature = whole.peOffset();
  // The signature takes 4 bytes and the file header 20: with the signature at 0x80, the optional
  // header would start at 0x98.
  const size_t optional = signature + 4 + sizeof(pe::FileHeader);
  const struct {
    size_t size;
    // The last part still held whole at that size. FileHeader also needs the 2 bytes of the
    // optional header's magic: with that header at 0x98, a file of 0x99 bytes still stops at
    // Signature and one of 0x9A reaches FileHeader. The optional header's own length is the one
    // the file header states, not the size of the record.
    host::PeExtent extent;
  } cuts[] = {
      {0, host::PeExtent::Nothing},
      {sizeof(pe::DosHeader) - 1, host::PeExtent::Nothing},
      {sizeof(pe::DosHeader), host::PeExtent::DosHeader},
      {signature + 3, host::PeExtent::DosHeader},
      {signature + 4, host::PeExtent::Signature},
      {optional + 1, host::PeExtent::Signature},
      {optional + 2, host::PeExtent::FileHeader},
      {optional + whole.fileHeader().SizeOfOptionalHeader - 1, host::PeExtent::FileHeader},
      {optional + whole.fileHeader().SizeOfOptionalHeader, host::PeExtent::OptionalHeader},
      {static_cast<size_t>(whole.sectionTableEnd()) - 1, host::PeExtent::OptionalHeader},
      {static_cast<size_t>(whole.sectionTableEnd()), host::PeExtent::SectionTable},
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.size);
    // The span covers the first bytes of the same buffer without copying them; a size of 0 gives
    // an empty view, which must be accepted too.
    const host::PeView view(std::span(file.data(), cut.size));
    EXPECT_EQ(view.extent(), cut.extent);
    // The section list is all or nothing: a table short by a single byte gives no sections, not
    // the ones before the cut.
    EXPECT_EQ(view.sections().empty(), cut.extent != host::PeExtent::SectionTable);
  }
}

// Windows' loader treats a zero VirtualSize the same way, so the view has to agree with it about
// how much memory such a section takes.
TEST(PeView, ASectionWithoutAVirtualSizeTakesItsFileSize) {
  std::vector<uint8_t> file = hosttest::readFile(modulePath("k.throttle.gau"));
  const host::PeView good(file);
  // Skipping one 40-byte header leads to the second section. With the table at 0x178, that header
  // is at 0x1A0 and its VirtualSize, 8 bytes in, at 0x1A8.
  const size_t header = static_cast<size_t>(good.sectionTableOffset()) + sizeof(pe::SectionHeader);
  const size_t virtualSize = header + offsetof(pe::SectionHeader, VirtualSize);
  // The bytes change in place and the vector keeps its size, so the offsets taken from the first
  // view still hold.
  std::fill_n(file.begin() + virtualSize, 4, uint8_t{0});
  // A new view is made after the change, so what is checked was read from the altered header.
  const host::PeView view(file);
  ASSERT_EQ(view.extent(), host::PeExtent::SectionTable);
  EXPECT_EQ(view.sections()[1].memorySize, view.sections()[1].rawSize);
  // The zero must not reach the file size either, or the section would seem to have no bytes in
  // the file.
  EXPECT_EQ(view.sections()[1].fileSize(), view.sections()[1].rawSize);
}

}  // namespace
