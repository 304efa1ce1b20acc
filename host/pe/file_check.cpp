// The file check: a PE file is read the way a loader reads it, in the same order (headers,
// section table, entry point, then each data directory), and each read is bounded first, so a
// damaged file gets one line naming the header or directory field instead of a loader crash.
// Each data directory must lie inside one section's bytes in the file and outside the code;
// the directories a loader walks are then walked in full (directory_walks.h).
#include "pe/file_check.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "pe/directory_walks.h"
#include "pe/file_reader.h"
#include "pe/format.h"

namespace host {
namespace {

// The top of the 32-bit user address space a module's image must fit below.
constexpr uint64_t kUserSpaceEnd = 0x80000000;
constexpr size_t kOptionalFixedPart = offsetof(pe::OptionalHeader32, DataDirectory);

std::string hex(uint64_t value) { return fileHex(value); }

bool powerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

class FileCheck {
 public:
  FileCheck(const PeView& file, const FileDemands& demands)
      : file_(file), demands_(demands), reader_(file), h_(file.fileHeader()), o_(file.optionalHeader()) {}

  Result<void> run() const {
    using Step = Result<void> (FileCheck::*)() const;
    constexpr Step kSteps[] = {
        &FileCheck::signatures, &FileCheck::moduleKind,   &FileCheck::optionalHeaderSize,
        &FileCheck::alignments, &FileCheck::imagePlace,   &FileCheck::headerSize,
        &FileCheck::sectionCount, &FileCheck::sections,   &FileCheck::entryPoint,
        &FileCheck::directories,
    };
    for (const Step step : kSteps)
      if (auto r = (this->*step)(); !r) return r;
    return success();
  }

 private:
  Result<void> signatures() const {
    if (!file_.holds(PeExtent::DosHeader))
      return fail("cannot load: not a PE file: " + std::to_string(reader_.fileSize()) +
                  " bytes, too short for a DOS header");
    if (!file_.dosSigned()) return fail("cannot load: not a PE file: no MZ signature");
    if (!file_.holds(PeExtent::Signature))
      return fail("cannot load: truncated: the file ends before its PE header");
    if (!file_.peSigned()) return fail("cannot load: not a PE file: no PE signature");
    if (!file_.holds(PeExtent::FileHeader))
      return fail("cannot load: truncated: the file ends inside its PE header");
    return success();
  }

  Result<void> moduleKind() const {
    if (h_.Machine != pe::kMachineI386)
      return fail("cannot load: not a 32-bit x86 module (machine " + hex(h_.Machine) + ")");
    if (file_.optionalMagic() != pe::kOptionalHeader32Magic)
      return fail("cannot load: not a 32-bit PE image (optional header magic " +
                  hex(file_.optionalMagic()) + ")");
    if (!(h_.Characteristics & pe::kFileDll))
      return fail("cannot load: not a DLL (file characteristics " + hex(h_.Characteristics) + ")");
    if (!(h_.Characteristics & pe::kFileExecutableImage))
      return fail("FileHeader.Characteristics: " + hex(h_.Characteristics) +
                  ", not marked as an executable image");
    if (demands_.movable && (h_.Characteristics & pe::kFileRelocsStripped))
      return fail("FileHeader.Characteristics: " + hex(h_.Characteristics) +
                  ", relocations stripped, but " + demands_.movable);
    return success();
  }

  Result<void> optionalHeaderSize() const {
    if (h_.SizeOfOptionalHeader < kOptionalFixedPart ||
        h_.SizeOfOptionalHeader > sizeof(pe::OptionalHeader32))
      return fail("FileHeader.SizeOfOptionalHeader: " + std::to_string(h_.SizeOfOptionalHeader) +
                  ", expected " + std::to_string(kOptionalFixedPart) + " to " +
                  std::to_string(sizeof(pe::OptionalHeader32)));
    if (!file_.holds(PeExtent::OptionalHeader))
      return fail("cannot load: truncated: the file ends inside its PE header");
    if (o_.NumberOfRvaAndSizes > pe::kDirectoryCount ||
        kOptionalFixedPart + o_.NumberOfRvaAndSizes * sizeof(pe::DataDirectoryEntry) >
            h_.SizeOfOptionalHeader)
      return fail("OptionalHeader.NumberOfRvaAndSizes: " + std::to_string(o_.NumberOfRvaAndSizes) +
                  ", more than the optional header of " + std::to_string(h_.SizeOfOptionalHeader) +
                  " bytes holds");
    return success();
  }

  Result<void> alignments() const {
    if (!powerOfTwo(o_.SectionAlignment) || o_.SectionAlignment < 0x1000)
      return fail("OptionalHeader.SectionAlignment: " + hex(o_.SectionAlignment) +
                  ", expected a power of two of at least 0x1000");
    if (!powerOfTwo(o_.FileAlignment) || o_.FileAlignment < 0x200 ||
        o_.FileAlignment > o_.SectionAlignment)
      return fail("OptionalHeader.FileAlignment: " + hex(o_.FileAlignment) +
                  ", expected a power of two from 0x200 to the section alignment");
    return success();
  }

  Result<void> imagePlace() const {
    if (o_.ImageBase == 0 || o_.ImageBase % 0x10000 != 0)
      return fail("OptionalHeader.ImageBase: " + hex(o_.ImageBase) +
                  ", expected a nonzero multiple of 0x10000");
    if (o_.SizeOfImage == 0 || o_.SizeOfImage > demands_.maxImageSize)
      return fail("OptionalHeader.SizeOfImage: " + hex(o_.SizeOfImage) + ", expected 1 to " +
                  hex(demands_.maxImageSize) + " bytes");
    if (o_.SizeOfImage % o_.SectionAlignment != 0)
      return fail("OptionalHeader.SizeOfImage: " + hex(o_.SizeOfImage) +
                  ", not a multiple of the section alignment " + hex(o_.SectionAlignment));
    const uint64_t end = uint64_t{o_.ImageBase} + o_.SizeOfImage;
    if (end > kUserSpaceEnd)
      return fail("OptionalHeader.ImageBase: " + hex(o_.ImageBase) + ", the image would end at " +
                  hex(end) + ", past the top of user memory " + hex(kUserSpaceEnd));
    return success();
  }

  /// The headers hold the section table, lie inside the image and are all in the file; then
  /// the view holds the whole section table.
  Result<void> headerSize() const {
    const uint64_t tableEnd = file_.sectionTableEnd();
    if (o_.SizeOfHeaders < tableEnd)
      return fail("OptionalHeader.SizeOfHeaders: " + hex(o_.SizeOfHeaders) +
                  ", but the section table ends at byte " + hex(tableEnd) + ", past the headers");
    if (o_.SizeOfHeaders > o_.SizeOfImage)
      return fail("OptionalHeader.SizeOfHeaders: " + hex(o_.SizeOfHeaders) +
                  ", larger than the image " + hex(o_.SizeOfImage));
    if (!reader_.inFile(0, o_.SizeOfHeaders))
      return fail("cannot load: truncated: the file has " + std::to_string(reader_.fileSize()) +
                  " bytes, its headers need " + std::to_string(o_.SizeOfHeaders));
    return success();
  }

  Result<void> sectionCount() const {
    if (h_.NumberOfSections == 0 || h_.NumberOfSections > demands_.maxSections)
      return fail("FileHeader.NumberOfSections: " + std::to_string(h_.NumberOfSections) +
                  ", expected 1 to " + std::to_string(demands_.maxSections));
    // A file cut short is named as such before any section is judged.
    uint64_t needed = 0;
    for (const PeSection& s : file_.sections())
      if (s.rawSize != 0) needed = std::max<uint64_t>(needed, uint64_t{s.rawPointer} + s.rawSize);
    if (needed > reader_.fileSize())
      return fail("cannot load: truncated: the file has " + std::to_string(reader_.fileSize()) +
                  " bytes, its sections need " + std::to_string(needed));
    return success();
  }

  uint64_t alignUp(uint64_t value) const {
    return (value + o_.SectionAlignment - 1) / o_.SectionAlignment * o_.SectionAlignment;
  }

  Result<void> sections() const {
    uint64_t previousEnd = alignUp(o_.SizeOfHeaders);
    for (const PeSection& s : file_.sections()) {
      if (auto r = section(s, previousEnd); !r) return r;
      previousEnd = alignUp(s.memoryEnd());
    }
    return success();
  }

  /// One section, which must start at or after `previousEnd`, where the one before it ends.
  Result<void> section(const PeSection& s, uint64_t previousEnd) const {
    const std::string name = "SectionHeader[" + std::to_string(s.index) + "]";
    const std::string shortName = FileReader::shortName(s);
    if (s.rva == 0)
      return fail(name + ".VirtualAddress: 0, a section cannot start at address 0 (" + shortName + ")");
    if (s.rva % o_.SectionAlignment != 0)
      return fail(name + ".VirtualAddress: " + hex(s.rva) +
                  ", not a multiple of the section alignment " + hex(o_.SectionAlignment));
    if (s.memorySize == 0) return fail(name + ".VirtualSize: 0, an empty section (" + shortName + ")");
    // Everything the host checks and reads lies in sections it can read.
    if (!s.readable())
      return fail(name + ".Characteristics: " + hex(s.characteristics) + ", not readable (" +
                  shortName + ")");
    if (s.rva < previousEnd)
      return fail(name + ".VirtualAddress: " + hex(s.rva) + " overlaps " +
                  (s.index == 0 ? std::string("the headers, which end")
                                : FileReader::sectionName(file_.sections()[s.index - 1]) + ", which ends") +
                  " at " + hex(previousEnd));
    if (s.memoryEnd() > o_.SizeOfImage)
      return fail("OptionalHeader.SizeOfImage: " + hex(o_.SizeOfImage) + ", smaller than the sections, " +
                  FileReader::sectionName(s) + " ends at " + hex(s.memoryEnd()));
    if (s.rawSize != 0 && s.rawPointer % o_.FileAlignment != 0)
      return fail(name + ".PointerToRawData: " + hex(s.rawPointer) +
                  ", not a multiple of the file alignment " + hex(o_.FileAlignment));
    if (s.rawSize != 0 && s.rawPointer < o_.SizeOfHeaders)
      return fail(name + ".PointerToRawData: " + hex(s.rawPointer) + " lies inside the headers");
    return success();
  }

  Result<void> entryPoint() const {
    const uint32_t entry = o_.AddressOfEntryPoint;
    const std::string field = "OptionalHeader.AddressOfEntryPoint";
    if (entry == 0) return success();  // a DLL without an entry point
    if (entry >= o_.SizeOfImage) return fail(field + ": " + hex(entry) + " outside the image");
    const PeSection* s = reader_.sectionOf(entry);
    if (!s || !s->executable() || entry >= s->fileEnd())
      return fail(field + ": " + hex(entry) + " is not in the code" +
                  (s ? " (it lies in " + FileReader::sectionName(*s) + ")" : std::string()));
    return success();
  }

  Result<void> directories() const {
    for (uint32_t i = 0; i < pe::kDirectoryCount; ++i)
      if (auto r = directory(i); !r) return r;
    return success();
  }

  Result<void> directory(uint32_t index) const {
    const std::string field = pe::kDirectoryNames[index];
    const pe::DataDirectoryEntry entry = file_.directory(index);
    const uint32_t rva = entry.VirtualAddress, size = entry.Size;
    if (demands_.movable && index == pe::kBaseRelocationDirectory && size == 0 && rva == 0)
      return fail(field + ": none, but " + demands_.movable);
    if (rva == 0 && size == 0) return success();
    if (rva == 0) return fail(field + ".VirtualAddress: 0 with Size " + hex(size));
    if (size == 0) return fail(field + ".Size: 0 with VirtualAddress " + hex(rva));
    switch (index) {
      case pe::kArchitectureDirectory:
      case pe::kGlobalPtrDirectory:
      case pe::kReservedDirectory:
        return fail(field + ": " + hex(rva) + " (Size " + hex(size) + "), expected none");
      case pe::kComDescriptorDirectory:
        if (!demands_.native) break;
        return fail(field + ": " + hex(rva) + ", but " + demands_.native);
      case pe::kSecurityDirectory: return certificates(field, rva, size);
      default: break;
    }
    if (auto r = directoryPlace(index, field, rva, size); !r) return r;
    return walkDirectory(reader_, index, rva, size);
  }

  /// The one directory given as a file offset: certificates after the sections.
  Result<void> certificates(const std::string& field, uint32_t offset, uint32_t size) const {
    if (!reader_.inFile(offset, size))
      return fail(field + ".Size: file bytes " + hex(offset) + " + " + hex(size) +
                  " run past the end of the file (" + hex(reader_.fileSize()) + " bytes)");
    if (offset < o_.SizeOfHeaders)
      return fail(field + ".VirtualAddress: " + hex(offset) + " lies in the headers");
    return success();
  }

  /// A directory lies in the image, in the file bytes of one section, and not in the code.
  Result<void> directoryPlace(uint32_t index, const std::string& field, uint32_t rva,
                              uint32_t size) const {
    if (rva >= o_.SizeOfImage) return fail(field + ".VirtualAddress: " + hex(rva) + " outside the image");
    if (uint64_t{rva} + size > o_.SizeOfImage)
      return fail(field + ".Size: " + hex(size) + " runs past the end of the image (" + hex(rva) +
                  " + " + hex(size) + " > " + hex(o_.SizeOfImage) + ")");
    // Bound imports may sit in the headers, after the section table.
    const bool inHeaders = uint64_t{rva} + size <= o_.SizeOfHeaders;
    if (inHeaders && index == pe::kBoundImportDirectory) return success();
    const PeSection* s = reader_.sectionOf(rva);
    if (!s) return fail(field + ".VirtualAddress: " + hex(rva) + " lies in no section");
    if (uint64_t{rva} + size > s->fileEnd())
      return fail(field + ".Size: " + hex(size) + " runs past the file bytes of " +
                  FileReader::sectionName(*s));
    if (s->executable())
      return fail(field + ".VirtualAddress: " + hex(rva) + " lies in the code, " +
                  FileReader::sectionName(*s));
    return success();
  }

  const PeView& file_;
  const FileDemands& demands_;
  const FileReader reader_;
  const pe::FileHeader& h_;
  const pe::OptionalHeader32& o_;
};

}  // namespace

Result<void> checkPeFile(const PeView& file, const FileDemands& demands) {
  return FileCheck(file, demands).run();
}

}  // namespace host
