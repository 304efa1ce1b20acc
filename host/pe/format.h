// The records of a 32-bit PE module file that the host reads, as the file lays them out: the
// headers, the section table, the data directories the loader walks, the resource directory
// and a bitmap resource's header. Fields keep the format's own names, which the host's errors
// quote ("OptionalHeader.SizeOfImage: ..."). Every record is read by copying its bytes out of
// a range already bounded, never through a pointer into the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::pe {

constexpr uint16_t kDosSignature = 0x5A4D;  // "MZ"
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kOptionalHeader32Magic = 0x010B;

/// The page a loader maps an image in: sections start on pages, base relocations cover one each.
constexpr uint32_t kPageSize = 0x1000;

// FileHeader.Characteristics
constexpr uint16_t kFileRelocsStripped = 0x0001;
constexpr uint16_t kFileExecutableImage = 0x0002;
constexpr uint16_t kFileDll = 0x2000;

// SectionHeader.Characteristics
constexpr uint32_t kSectionExecute = 0x20000000;
constexpr uint32_t kSectionRead = 0x40000000;
constexpr uint32_t kSectionWrite = 0x80000000;

// Base relocation entry types (the top four bits of an entry)
constexpr uint32_t kRelocationAbsolute = 0;  // padding
constexpr uint32_t kRelocationHighLow = 3;

/// An import thunk with this bit set names its function by ordinal, not by name.
constexpr uint32_t kOrdinalFlag = 0x80000000;

/// The data directory's entries, in the optional header's order, and the names errors give them.
enum DirectoryIndex : uint32_t {
  kExportDirectory,
  kImportDirectory,
  kResourceDirectory,
  kExceptionDirectory,
  kSecurityDirectory,
  kBaseRelocationDirectory,
  kDebugDirectory,
  kArchitectureDirectory,
  kGlobalPtrDirectory,
  kTlsDirectory,
  kLoadConfigDirectory,
  kBoundImportDirectory,
  kIatDirectory,
  kDelayImportDirectory,
  kComDescriptorDirectory,
  kReservedDirectory,
  kDirectoryCount,
};
constexpr const char* kDirectoryNames[kDirectoryCount] = {
    "ExportDirectory",     "ImportDirectory",       "ResourceDirectory",   "ExceptionDirectory",
    "SecurityDirectory",   "BaseRelocationDirectory", "DebugDirectory",    "ArchitectureDirectory",
    "GlobalPtrDirectory",  "TLSDirectory",          "LoadConfigDirectory", "BoundImportDirectory",
    "IATDirectory",        "DelayImportDirectory",  "COMDescriptorDirectory", "ReservedDirectory",
};

/// The DOS header at the start of the file: its signature and where the PE signature lies.
struct DosHeader {
  uint16_t e_magic;  // kDosSignature
  uint16_t reserved0[29];
  uint32_t e_lfanew;  // file offset of the PE signature
};
static_assert(sizeof(DosHeader) == 64);
static_assert(offsetof(DosHeader, e_lfanew) == 60);

/// Follows the PE signature.
struct FileHeader {
  uint16_t Machine;
  uint16_t NumberOfSections;
  uint32_t TimeDateStamp;
  uint32_t PointerToSymbolTable;
  uint32_t NumberOfSymbols;
  uint16_t SizeOfOptionalHeader;
  uint16_t Characteristics;
};
static_assert(sizeof(FileHeader) == 20);
static_assert(offsetof(FileHeader, SizeOfOptionalHeader) == 16);

/// Where a table the loader reads lies: an RVA (a file offset for the security directory).
struct DataDirectoryEntry {
  uint32_t VirtualAddress;
  uint32_t Size;
};
static_assert(sizeof(DataDirectoryEntry) == 8);

/// Follows the file header; SizeOfOptionalHeader of its bytes are present, at most all 224.
struct OptionalHeader32 {
  uint16_t Magic;  // kOptionalHeader32Magic
  uint8_t MajorLinkerVersion;
  uint8_t MinorLinkerVersion;
  uint32_t SizeOfCode;
  uint32_t SizeOfInitializedData;
  uint32_t SizeOfUninitializedData;
  uint32_t AddressOfEntryPoint;
  uint32_t BaseOfCode;
  uint32_t BaseOfData;
  uint32_t ImageBase;
  uint32_t SectionAlignment;
  uint32_t FileAlignment;
  uint16_t MajorOperatingSystemVersion;
  uint16_t MinorOperatingSystemVersion;
  uint16_t MajorImageVersion;
  uint16_t MinorImageVersion;
  uint16_t MajorSubsystemVersion;
  uint16_t MinorSubsystemVersion;
  uint32_t Win32VersionValue;
  uint32_t SizeOfImage;
  uint32_t SizeOfHeaders;
  uint32_t CheckSum;
  uint16_t Subsystem;
  uint16_t DllCharacteristics;
  uint32_t SizeOfStackReserve;
  uint32_t SizeOfStackCommit;
  uint32_t SizeOfHeapReserve;
  uint32_t SizeOfHeapCommit;
  uint32_t LoaderFlags;
  uint32_t NumberOfRvaAndSizes;  // how many DataDirectory entries are present
  DataDirectoryEntry DataDirectory[kDirectoryCount];
};
static_assert(sizeof(OptionalHeader32) == 224);
static_assert(offsetof(OptionalHeader32, AddressOfEntryPoint) == 16);
static_assert(offsetof(OptionalHeader32, ImageBase) == 28);
static_assert(offsetof(OptionalHeader32, SectionAlignment) == 32);
static_assert(offsetof(OptionalHeader32, FileAlignment) == 36);
static_assert(offsetof(OptionalHeader32, SizeOfImage) == 56);
static_assert(offsetof(OptionalHeader32, SizeOfHeaders) == 60);
static_assert(offsetof(OptionalHeader32, NumberOfRvaAndSizes) == 92);
static_assert(offsetof(OptionalHeader32, DataDirectory) == 96);

/// One entry of the section table, which follows the optional header.
struct SectionHeader {
  uint8_t Name[8];  // NUL-padded, not always NUL-terminated
  uint32_t VirtualSize;  // 0: SizeOfRawData
  uint32_t VirtualAddress;
  uint32_t SizeOfRawData;
  uint32_t PointerToRawData;
  uint32_t PointerToRelocations;
  uint32_t PointerToLinenumbers;
  uint16_t NumberOfRelocations;
  uint16_t NumberOfLinenumbers;
  uint32_t Characteristics;
};
static_assert(sizeof(SectionHeader) == 40);
static_assert(offsetof(SectionHeader, VirtualAddress) == 12);
static_assert(offsetof(SectionHeader, PointerToRawData) == 20);
static_assert(offsetof(SectionHeader, Characteristics) == 36);
/// The bytes a section takes in the mapped image: its VirtualSize, or its raw size when that is 0.
constexpr uint32_t memorySize(const SectionHeader& section) {
  return section.VirtualSize ? section.VirtualSize : section.SizeOfRawData;
}

struct ExportDirectory {
  uint32_t Characteristics;
  uint32_t TimeDateStamp;
  uint16_t MajorVersion;
  uint16_t MinorVersion;
  uint32_t Name;
  uint32_t Base;  // the ordinal of the first function
  uint32_t NumberOfFunctions;
  uint32_t NumberOfNames;
  uint32_t AddressOfFunctions;
  uint32_t AddressOfNames;
  uint32_t AddressOfNameOrdinals;
};
static_assert(sizeof(ExportDirectory) == 40);
static_assert(offsetof(ExportDirectory, Base) == 16);
static_assert(offsetof(ExportDirectory, AddressOfNameOrdinals) == 36);

struct ImportDescriptor {
  uint32_t OriginalFirstThunk;
  uint32_t TimeDateStamp;
  uint32_t ForwarderChain;
  uint32_t Name;
  uint32_t FirstThunk;
};
static_assert(sizeof(ImportDescriptor) == 20);
static_assert(offsetof(ImportDescriptor, Name) == 12);

/// Opens a block of base relocations: 16-bit entries for one page follow it.
struct BaseRelocation {
  uint32_t VirtualAddress;
  uint32_t SizeOfBlock;  // the header included
};
static_assert(sizeof(BaseRelocation) == 8);

struct DebugDirectory {
  uint32_t Characteristics;
  uint32_t TimeDateStamp;
  uint16_t MajorVersion;
  uint16_t MinorVersion;
  uint32_t Type;
  uint32_t SizeOfData;
  uint32_t AddressOfRawData;
  uint32_t PointerToRawData;
};
static_assert(sizeof(DebugDirectory) == 28);
static_assert(offsetof(DebugDirectory, SizeOfData) == 16);

/// Addresses in it are absolute (virtual addresses at the image base), not RVAs.
struct TlsDirectory32 {
  uint32_t StartAddressOfRawData;
  uint32_t EndAddressOfRawData;
  uint32_t AddressOfIndex;
  uint32_t AddressOfCallBacks;
  uint32_t SizeOfZeroFill;
  uint32_t Characteristics;
};
static_assert(sizeof(TlsDirectory32) == 24);

struct BoundImportDescriptor {
  uint32_t TimeDateStamp;
  uint16_t OffsetModuleName;  // from the start of the directory
  uint16_t NumberOfModuleForwarderRefs;  // descriptors of that size that follow this one
};
static_assert(sizeof(BoundImportDescriptor) == 8);

struct DelayLoadDescriptor {
  uint32_t Attributes;  // 1: the fields below are RVAs
  uint32_t DllNameRVA;
  uint32_t ModuleHandleRVA;
  uint32_t ImportAddressTableRVA;
  uint32_t ImportNameTableRVA;
  uint32_t BoundImportAddressTableRVA;
  uint32_t UnloadInformationTableRVA;
  uint32_t TimeDateStamp;
};
static_assert(sizeof(DelayLoadDescriptor) == 32);
static_assert(offsetof(DelayLoadDescriptor, ImportNameTableRVA) == 16);

/// A table of the resource directory; its entries follow it, named ones first.
struct ResourceDirectory {
  uint32_t Characteristics;
  uint32_t TimeDateStamp;
  uint16_t MajorVersion;
  uint16_t MinorVersion;
  uint16_t NumberOfNamedEntries;
  uint16_t NumberOfIdEntries;
};
static_assert(sizeof(ResourceDirectory) == 16);

/// A name with the top bit set is the offset of a counted UTF-16 string, else a number; a
/// target with the top bit set is the offset of a further table, else of a data entry (both
/// from the start of the resource directory).
struct ResourceDirectoryEntry {
  uint32_t Name;
  uint32_t OffsetToData;
};
static_assert(sizeof(ResourceDirectoryEntry) == 8);
constexpr uint32_t kResourceSubdirectory = 0x80000000;  // also: a name that is a string

struct ResourceDataEntry {
  uint32_t OffsetToData;  // an RVA
  uint32_t Size;
  uint32_t CodePage;
  uint32_t Reserved;
};
static_assert(sizeof(ResourceDataEntry) == 16);

constexpr uint32_t kBitmapResourceType = 2;

/// Opens a bitmap resource; biSize says where the palette starts.
struct BitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;  // negative: top-down
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;  // 0: all 2^biBitCount entries
  uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);
static_assert(offsetof(BitmapInfoHeader, biBitCount) == 14);
static_assert(offsetof(BitmapInfoHeader, biClrUsed) == 32);

}  // namespace host::pe
