// The file check: a module file is read the way a loader reads it, in the same order (headers,
// section table, entry point, then each data directory), and each read is bounded first, so a
// damaged file gets one line naming the header or directory field instead of a loader crash.
// Each data directory must lie inside one section's bytes in the file and outside the code;
// the directories a loader walks (imports, relocations, TLS, load configuration, bound and
// delayed imports, debug entries, exports) are walked here in full.
#include "module/module_file_check.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace host {
namespace {

struct FileError {
  std::string message;
};

[[noreturn]] void refuse(std::string message) { throw FileError{std::move(message)}; }

std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

constexpr const char* kDirectoryNames[IMAGE_NUMBEROF_DIRECTORY_ENTRIES] = {
    "ExportDirectory",     "ImportDirectory",       "ResourceDirectory",   "ExceptionDirectory",
    "SecurityDirectory",   "BaseRelocationDirectory", "DebugDirectory",    "ArchitectureDirectory",
    "GlobalPtrDirectory",  "TLSDirectory",          "LoadConfigDirectory", "BoundImportDirectory",
    "IATDirectory",        "DelayImportDirectory",  "COMDescriptorDirectory", "ReservedDirectory",
};

// Walks of lists a loader follows to their end stop here: far beyond any gauge module.
constexpr uint32_t kMaxListEntries = 0x10000;
constexpr uint32_t kMaxStringLength = 4096;
// The top of the 32-bit user address space a module's image must fit below.
constexpr uint64_t kUserSpaceEnd = 0x80000000;

class FileCheck {
 public:
  explicit FileCheck(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  void run() {
    headers();
    sectionTable();
    entryPoint();
    for (uint32_t i = 0; i < IMAGE_NUMBEROF_DIRECTORY_ENTRIES; ++i) directory(i);
  }

 private:
  struct Section {
    std::string name;  // "SectionHeader[1] (.data)"
    uint32_t start, end;  // RVAs of its memory
    uint32_t fileEnd;  // RVA up to which its memory comes from the file
    uint32_t rawPointer;
    uint32_t characteristics;
    bool executable() const { return characteristics & IMAGE_SCN_MEM_EXECUTE; }
    bool writable() const { return characteristics & IMAGE_SCN_MEM_WRITE; }
  };

  template <typename T>
  T at(size_t offset) const {
    T value{};
    if (offset <= bytes_.size() && sizeof(T) <= bytes_.size() - offset)
      std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    return value;
  }
  bool inFile(uint64_t offset, uint64_t size) const { return offset + size <= bytes_.size(); }

  void headers() {
    if (bytes_.size() < sizeof(IMAGE_DOS_HEADER))
      refuse("cannot load: not a PE file: " + std::to_string(bytes_.size()) +
             " bytes, too short for a DOS header");
    const auto dos = at<IMAGE_DOS_HEADER>(0);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE) refuse("cannot load: not a PE file: no MZ signature");
    nt_ = static_cast<uint32_t>(dos.e_lfanew);
    if (!inFile(nt_, 4)) refuse("cannot load: truncated: the file ends before its PE header");
    if (at<uint32_t>(nt_) != IMAGE_NT_SIGNATURE) refuse("cannot load: not a PE file: no PE signature");
    const size_t optional = nt_ + 4 + sizeof(IMAGE_FILE_HEADER);
    if (!inFile(nt_, 4 + sizeof(IMAGE_FILE_HEADER) + 2))
      refuse("cannot load: truncated: the file ends inside its PE header");
    file_ = at<IMAGE_FILE_HEADER>(nt_ + 4);
    if (file_.Machine != IMAGE_FILE_MACHINE_I386)
      refuse("cannot load: not a 32-bit x86 module (machine " + hex(file_.Machine) + ")");
    const uint16_t magic = at<uint16_t>(optional);
    if (magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
      refuse("cannot load: not a 32-bit PE image (optional header magic " + hex(magic) + ")");
    if (!(file_.Characteristics & IMAGE_FILE_DLL))
      refuse("cannot load: not a DLL (file characteristics " + hex(file_.Characteristics) + ")");
    if (!(file_.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE))
      refuse("FileHeader.Characteristics: " + hex(file_.Characteristics) +
             ", not marked as an executable image");
    if (file_.Characteristics & IMAGE_FILE_RELOCS_STRIPPED)
      refuse("FileHeader.Characteristics: " + hex(file_.Characteristics) +
             ", relocations stripped, but a gauge module must be movable from its base");

    const size_t fixedPart = offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory);
    if (file_.SizeOfOptionalHeader < fixedPart || file_.SizeOfOptionalHeader > sizeof(IMAGE_OPTIONAL_HEADER32))
      refuse("FileHeader.SizeOfOptionalHeader: " + std::to_string(file_.SizeOfOptionalHeader) +
             ", expected " + std::to_string(fixedPart) + " to " +
             std::to_string(sizeof(IMAGE_OPTIONAL_HEADER32)));
    if (!inFile(optional, file_.SizeOfOptionalHeader))
      refuse("cannot load: truncated: the file ends inside its PE header");
    std::memcpy(&opt_, bytes_.data() + optional, file_.SizeOfOptionalHeader);
    const auto& o = opt_;
    if (o.NumberOfRvaAndSizes > IMAGE_NUMBEROF_DIRECTORY_ENTRIES ||
        fixedPart + o.NumberOfRvaAndSizes * sizeof(IMAGE_DATA_DIRECTORY) > file_.SizeOfOptionalHeader)
      refuse("OptionalHeader.NumberOfRvaAndSizes: " + std::to_string(o.NumberOfRvaAndSizes) +
             ", more than the optional header of " + std::to_string(file_.SizeOfOptionalHeader) +
             " bytes holds");
    auto powerOfTwo = [](uint32_t v) { return v != 0 && (v & (v - 1)) == 0; };
    if (!powerOfTwo(o.SectionAlignment) || o.SectionAlignment < 0x1000)
      refuse("OptionalHeader.SectionAlignment: " + hex(o.SectionAlignment) +
             ", expected a power of two of at least 0x1000");
    if (!powerOfTwo(o.FileAlignment) || o.FileAlignment < 0x200 || o.FileAlignment > o.SectionAlignment)
      refuse("OptionalHeader.FileAlignment: " + hex(o.FileAlignment) +
             ", expected a power of two from 0x200 to the section alignment");
    if (o.ImageBase == 0 || o.ImageBase % 0x10000 != 0)
      refuse("OptionalHeader.ImageBase: " + hex(o.ImageBase) + ", expected a nonzero multiple of 0x10000");
    if (o.SizeOfImage == 0 || o.SizeOfImage > kMaxModuleImageSize)
      refuse("OptionalHeader.SizeOfImage: " + hex(o.SizeOfImage) + ", expected 1 to " +
             hex(kMaxModuleImageSize) + " bytes");
    if (o.SizeOfImage % o.SectionAlignment != 0)
      refuse("OptionalHeader.SizeOfImage: " + hex(o.SizeOfImage) +
             ", not a multiple of the section alignment " + hex(o.SectionAlignment));
    if (uint64_t{o.ImageBase} + o.SizeOfImage > kUserSpaceEnd)
      refuse("OptionalHeader.ImageBase: " + hex(o.ImageBase) + ", the image would end at " +
             hex(uint64_t{o.ImageBase} + o.SizeOfImage) + ", past the top of user memory " +
             hex(kUserSpaceEnd));
    table_ = optional + file_.SizeOfOptionalHeader;
    const uint64_t tableEnd = table_ + uint64_t{file_.NumberOfSections} * sizeof(IMAGE_SECTION_HEADER);
    if (o.SizeOfHeaders < tableEnd)
      refuse("OptionalHeader.SizeOfHeaders: " + hex(o.SizeOfHeaders) +
             ", but the section table ends at byte " + hex(tableEnd) + ", past the headers");
    if (o.SizeOfHeaders > o.SizeOfImage)
      refuse("OptionalHeader.SizeOfHeaders: " + hex(o.SizeOfHeaders) + ", larger than the image " +
             hex(o.SizeOfImage));
    if (!inFile(0, o.SizeOfHeaders))
      refuse("cannot load: truncated: the file has " + std::to_string(bytes_.size()) +
             " bytes, its headers need " + std::to_string(o.SizeOfHeaders));
  }

  void sectionTable() {
    const auto& o = opt_;
    if (file_.NumberOfSections == 0 || file_.NumberOfSections > kMaxModuleSections)
      refuse("FileHeader.NumberOfSections: " + std::to_string(file_.NumberOfSections) +
             ", expected 1 to " + std::to_string(kMaxModuleSections));
    // A file cut short is named as such before any section is judged.
    uint64_t needed = 0;
    for (uint32_t i = 0; i < file_.NumberOfSections; ++i) {
      const auto s = at<IMAGE_SECTION_HEADER>(table_ + i * sizeof(IMAGE_SECTION_HEADER));
      if (s.SizeOfRawData != 0)
        needed = std::max<uint64_t>(needed, uint64_t{s.PointerToRawData} + s.SizeOfRawData);
    }
    if (needed > bytes_.size())
      refuse("cannot load: truncated: the file has " + std::to_string(bytes_.size()) +
             " bytes, its sections need " + std::to_string(needed));

    const auto alignUp = [&](uint64_t v) {
      return (v + o.SectionAlignment - 1) / o.SectionAlignment * o.SectionAlignment;
    };
    uint64_t previousEnd = alignUp(o.SizeOfHeaders);
    for (uint32_t i = 0; i < file_.NumberOfSections; ++i) {
      const auto s = at<IMAGE_SECTION_HEADER>(table_ + i * sizeof(IMAGE_SECTION_HEADER));
      std::string shortName;
      for (char c : s.Name)
        if (c) shortName += (c > ' ' && c < 0x7F) ? c : '?';
        else break;
      const std::string name = "SectionHeader[" + std::to_string(i) + "]";
      const std::string named = name + " (" + shortName + ")";
      const uint32_t virtualSize = s.Misc.VirtualSize ? s.Misc.VirtualSize : s.SizeOfRawData;
      if (s.VirtualAddress == 0)
        refuse(name + ".VirtualAddress: 0, a section cannot start at address 0 (" + shortName + ")");
      if (s.VirtualAddress % o.SectionAlignment != 0)
        refuse(name + ".VirtualAddress: " + hex(s.VirtualAddress) +
               ", not a multiple of the section alignment " + hex(o.SectionAlignment));
      if (virtualSize == 0) refuse(name + ".VirtualSize: 0, an empty section (" + shortName + ")");
      // Everything the host checks and reads lies in sections it can read.
      if (!(s.Characteristics & IMAGE_SCN_MEM_READ))
        refuse(name + ".Characteristics: " + hex(s.Characteristics) + ", not readable (" + shortName + ")");
      if (s.VirtualAddress < previousEnd)
        refuse(name + ".VirtualAddress: " + hex(s.VirtualAddress) + " overlaps " +
               (i == 0 ? std::string("the headers, which end") : sections_.back().name + ", which ends") +
               " at " + hex(previousEnd));
      const uint64_t end = uint64_t{s.VirtualAddress} + virtualSize;
      if (end > o.SizeOfImage)
        refuse("OptionalHeader.SizeOfImage: " + hex(o.SizeOfImage) + ", smaller than the sections, " +
               named + " ends at " + hex(end));
      if (s.SizeOfRawData != 0 && s.PointerToRawData % o.FileAlignment != 0)
        refuse(name + ".PointerToRawData: " + hex(s.PointerToRawData) +
               ", not a multiple of the file alignment " + hex(o.FileAlignment));
      if (s.SizeOfRawData != 0 && s.PointerToRawData < o.SizeOfHeaders)
        refuse(name + ".PointerToRawData: " + hex(s.PointerToRawData) + " lies inside the headers");
      const uint32_t fromFile = std::min<uint32_t>(s.SizeOfRawData, virtualSize);
      sections_.push_back({named, s.VirtualAddress, static_cast<uint32_t>(end),
                           s.VirtualAddress + fromFile, s.PointerToRawData, s.Characteristics});
      previousEnd = alignUp(end);
    }
  }

  /// The section whose memory holds [rva, rva + size), or nullptr.
  const Section* sectionOf(uint64_t rva, uint64_t size = 1) const {
    for (const Section& s : sections_)
      if (rva >= s.start && rva < s.end) return rva + size <= s.end ? &s : nullptr;
    return nullptr;
  }
  /// The file offset of [rva, rva + size) when those bytes come from the file, else refuses.
  size_t fileBytes(uint64_t rva, uint64_t size, const std::string& field) const {
    if (rva >= opt_.SizeOfImage) refuse(field + ": " + hex(rva) + " outside the image");
    if (rva + size > opt_.SizeOfImage)
      refuse(field + ": " + hex(rva) + " + " + hex(size) + " runs past the end of the image " +
             hex(opt_.SizeOfImage));
    if (rva + size <= opt_.SizeOfHeaders) return static_cast<size_t>(rva);
    const Section* s = sectionOf(rva, size);
    if (!s || rva + size > s->fileEnd)
      refuse(field + ": " + hex(rva) + " + " + hex(size) + " is not in the bytes of one section");
    return static_cast<size_t>(s->rawPointer + (rva - s->start));
  }
  template <typename T>
  T read(uint64_t rva, const std::string& field) const {
    return at<T>(fileBytes(rva, sizeof(T), field));
  }
  void string(uint64_t rva, const std::string& field) const {
    const size_t offset = fileBytes(rva, 1, field);
    // The string's bytes run on to the end of the headers or of its section's file bytes.
    const Section* s = rva < opt_.SizeOfHeaders ? nullptr : sectionOf(rva);
    const uint64_t end = s ? s->fileEnd : opt_.SizeOfHeaders;
    const size_t room = static_cast<size_t>(std::min<uint64_t>(end - rva, kMaxStringLength));
    if (std::memchr(bytes_.data() + offset, 0, room)) return;
    refuse(field + ": the string at " + hex(rva) + (room == kMaxStringLength
                                                        ? " has no end within " + std::to_string(kMaxStringLength) + " bytes"
                                                        : " runs past the bytes of its section"));
  }
  /// The RVA of an absolute address that the loader reads or writes `size` bytes at.
  uint32_t rvaOf(uint64_t va, uint32_t size, const std::string& field) const {
    const uint64_t base = opt_.ImageBase, end = base + opt_.SizeOfImage;
    if (va < base || va >= end || va + size > end)
      refuse(field + ": " + hex(va) + " outside the image " + hex(base) + ".." + hex(end));
    return static_cast<uint32_t>(va - base);
  }
  void code(uint64_t va, const std::string& field) const {
    const Section* s = sectionOf(rvaOf(va, 1, field));
    if (!s || !s->executable()) refuse(field + ": " + hex(va) + " is not in the code");
  }
  void writableWord(uint64_t va, const std::string& field, const char* writer) const {
    const Section* s = sectionOf(rvaOf(va, 4, field), 4);
    if (!s || !s->writable())
      refuse(field + ": " + hex(va) + " lies in read-only memory, but " + writer + " writes there");
  }

  void entryPoint() const {
    const uint32_t entry = opt_.AddressOfEntryPoint;
    const std::string field = "OptionalHeader.AddressOfEntryPoint";
    if (entry == 0) return;  // a DLL without an entry point
    if (entry >= opt_.SizeOfImage) refuse(field + ": " + hex(entry) + " outside the image");
    const Section* s = sectionOf(entry);
    if (!s || !s->executable() || entry >= s->fileEnd)
      refuse(field + ": " + hex(entry) + " is not in the code" +
             (s ? " (it lies in " + s->name + ")" : std::string()));
  }

  void directory(uint32_t index) {
    const char* name = kDirectoryNames[index];
    const IMAGE_DATA_DIRECTORY entry =
        index < opt_.NumberOfRvaAndSizes ? opt_.DataDirectory[index] : IMAGE_DATA_DIRECTORY{};
    const uint32_t rva = entry.VirtualAddress, size = entry.Size;
    const std::string field = name;
    if (index == IMAGE_DIRECTORY_ENTRY_BASERELOC && size == 0 && rva == 0)
      refuse(field + ": none, but a gauge module must be movable from its base");
    if (rva == 0 && size == 0) return;
    if (rva == 0) refuse(field + ".VirtualAddress: 0 with Size " + hex(size));
    if (size == 0) refuse(field + ".Size: 0 with VirtualAddress " + hex(rva));
    switch (index) {
      case IMAGE_DIRECTORY_ENTRY_ARCHITECTURE:
      case IMAGE_DIRECTORY_ENTRY_GLOBALPTR:
      case 15:
        refuse(field + ": " + hex(rva) + " (Size " + hex(size) + "), expected none");
      case IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR:
        refuse(field + ": " + hex(rva) + ", but a gauge module is native code, not a .NET assembly");
      case IMAGE_DIRECTORY_ENTRY_SECURITY:
        // The one directory given as a file offset: certificates after the sections.
        if (!inFile(rva, size))
          refuse(field + ".Size: file bytes " + hex(rva) + " + " + hex(size) +
                 " run past the end of the file (" + hex(bytes_.size()) + " bytes)");
        if (rva < opt_.SizeOfHeaders) refuse(field + ".VirtualAddress: " + hex(rva) + " lies in the headers");
        return;
      default: break;
    }
    if (rva >= opt_.SizeOfImage) refuse(field + ".VirtualAddress: " + hex(rva) + " outside the image");
    if (uint64_t{rva} + size > opt_.SizeOfImage)
      refuse(field + ".Size: " + hex(size) + " runs past the end of the image (" + hex(rva) + " + " +
             hex(size) + " > " + hex(opt_.SizeOfImage) + ")");
    const bool inHeaders = uint64_t{rva} + size <= opt_.SizeOfHeaders;
    if (!(inHeaders && index == IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT)) {
      const Section* s = sectionOf(rva);
      if (!s) refuse(field + ".VirtualAddress: " + hex(rva) + " lies in no section");
      if (uint64_t{rva} + size > s->fileEnd)
        refuse(field + ".Size: " + hex(size) + " runs past the file bytes of " + s->name);
      if (s->executable()) refuse(field + ".VirtualAddress: " + hex(rva) + " lies in the code, " + s->name);
    }
    switch (index) {
      case IMAGE_DIRECTORY_ENTRY_EXPORT: exports(rva, size); break;
      case IMAGE_DIRECTORY_ENTRY_IMPORT: imports(rva, size); break;
      case IMAGE_DIRECTORY_ENTRY_BASERELOC: relocations(rva, size); break;
      case IMAGE_DIRECTORY_ENTRY_DEBUG: debug(rva, size); break;
      case IMAGE_DIRECTORY_ENTRY_TLS: tls(rva, size); break;
      case IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG: loadConfig(rva, size); break;
      case IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT: boundImports(rva, size); break;
      case IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT: delayImports(rva, size); break;
      default: break;  // resources are walked when the module is read; the rest need their range only
    }
  }

  void needSize(const char* directory, uint32_t size, size_t need, const char* what) const {
    if (size < need)
      refuse(std::string(directory) + ".Size: " + hex(size) + ", smaller than " + what + " (" +
             std::to_string(need) + " bytes)");
  }

  void exports(uint32_t rva, uint32_t size) const {
    needSize("ExportDirectory", size, sizeof(IMAGE_EXPORT_DIRECTORY), "an export directory");
    const auto d = read<IMAGE_EXPORT_DIRECTORY>(rva, "ExportDirectory");
    if (d.Name) string(d.Name, "ExportDirectory.Name");
    if (d.NumberOfFunctions > kMaxListEntries)
      refuse("ExportDirectory.NumberOfFunctions: " + std::to_string(d.NumberOfFunctions) +
             ", more than " + std::to_string(kMaxListEntries));
    if (d.NumberOfNames > d.NumberOfFunctions)
      refuse("ExportDirectory.NumberOfNames: " + std::to_string(d.NumberOfNames) + ", more than its " +
             std::to_string(d.NumberOfFunctions) + " functions");
    fileBytes(d.AddressOfFunctions, uint64_t{d.NumberOfFunctions} * 4, "ExportDirectory.AddressOfFunctions");
    fileBytes(d.AddressOfNames, uint64_t{d.NumberOfNames} * 4, "ExportDirectory.AddressOfNames");
    fileBytes(d.AddressOfNameOrdinals, uint64_t{d.NumberOfNames} * 2, "ExportDirectory.AddressOfNameOrdinals");
    for (uint32_t i = 0; i < d.NumberOfNames; ++i) {
      const std::string n = "ExportDirectory.AddressOfNames[" + std::to_string(i) + "]";
      string(read<uint32_t>(d.AddressOfNames + uint64_t{i} * 4, n), n);
      const auto ordinal = read<uint16_t>(d.AddressOfNameOrdinals + uint64_t{i} * 2, n);
      if (ordinal >= d.NumberOfFunctions)
        refuse("ExportDirectory.AddressOfNameOrdinals[" + std::to_string(i) + "]: " +
               std::to_string(ordinal) + ", outside the " + std::to_string(d.NumberOfFunctions) +
               " functions");
    }
    for (uint32_t i = 0; i < d.NumberOfFunctions; ++i) {
      const std::string n = "ExportDirectory.AddressOfFunctions[" + std::to_string(i) + "]";
      const auto function = read<uint32_t>(d.AddressOfFunctions + uint64_t{i} * 4, n);
      if (function >= opt_.SizeOfImage) refuse(n + ": " + hex(function) + " outside the image");
      if (function >= rva && function - rva < size) string(function, n);  // a forwarder's name
    }
  }

  /// Entry `index` of a descriptor list that ends with an all-zero entry inside the directory.
  template <typename Descriptor>
  Descriptor descriptor(uint32_t rva, uint32_t size, uint32_t index, const char* directory,
                        const std::string& field) const {
    if (uint64_t{index + 1} * sizeof(Descriptor) > size)
      refuse(std::string(directory) + ".Size: " + hex(size) +
             " ends before the descriptors' all-zero end");
    return read<Descriptor>(rva + uint64_t{index} * sizeof(Descriptor), field);
  }

  void thunks(uint32_t list, const std::string& field) const {
    for (uint32_t j = 0;; ++j) {
      if (j == kMaxListEntries) refuse(field + ": no NULL entry within " + std::to_string(j) + " entries");
      const std::string n = field + "[" + std::to_string(j) + "]";
      const auto thunk = read<uint32_t>(list + uint64_t{j} * 4, n);
      if (thunk == 0) return;
      if (!(thunk & IMAGE_ORDINAL_FLAG32)) string(uint64_t{thunk} + 2, n + " (name)");
    }
  }

  void imports(uint32_t rva, uint32_t size) const {
    for (uint32_t i = 0;; ++i) {
      const std::string n = "ImportDescriptor[" + std::to_string(i) + "]";
      const auto d = descriptor<IMAGE_IMPORT_DESCRIPTOR>(rva, size, i, "ImportDirectory", n);
      // A loader stops at the first descriptor without a name or an address table.
      if (d.Name == 0 || d.FirstThunk == 0) return;
      string(d.Name, n + ".Name");
      if (d.OriginalFirstThunk) thunks(d.OriginalFirstThunk, n + ".OriginalFirstThunk");
      thunks(d.FirstThunk, n + ".FirstThunk");
    }
  }

  void relocations(uint32_t rva, uint32_t size) const {
    const uint64_t base = opt_.ImageBase, end = base + opt_.SizeOfImage;
    uint32_t offset = 0;
    for (uint32_t b = 0; offset < size; ++b) {
      const std::string n = "BaseRelocation[" + std::to_string(b) + "]";
      if (size - offset < sizeof(IMAGE_BASE_RELOCATION))
        refuse(n + ": " + std::to_string(size - offset) +
               " bytes left in the directory, too few for a block header");
      const auto block = read<IMAGE_BASE_RELOCATION>(uint64_t{rva} + offset, n);
      if (block.SizeOfBlock < sizeof block || block.SizeOfBlock > size - offset ||
          block.SizeOfBlock % 4 != 0)
        refuse(n + ".SizeOfBlock: " + hex(block.SizeOfBlock) + ", expected a multiple of 4 from 8 to the " +
               hex(size - offset) + " bytes left in the directory");
      if (block.VirtualAddress % 0x1000 != 0)
        refuse(n + ".VirtualAddress: " + hex(block.VirtualAddress) + ", not the start of a page");
      if (block.VirtualAddress >= opt_.SizeOfImage)
        refuse(n + ".VirtualAddress: " + hex(block.VirtualAddress) + " outside the image");
      const uint32_t count = (block.SizeOfBlock - sizeof block) / 2;
      for (uint32_t e = 0; e < count; ++e) {
        const std::string en = n + ".entry[" + std::to_string(e) + "]";
        const auto word = read<uint16_t>(uint64_t{rva} + offset + sizeof block + e * 2, en);
        const uint32_t type = word >> 12;
        if (type == IMAGE_REL_BASED_ABSOLUTE) continue;
        if (type != IMAGE_REL_BASED_HIGHLOW)
          refuse(en + ": type " + std::to_string(type) + ", expected HIGHLOW (3) or padding (0)");
        const uint64_t target = uint64_t{block.VirtualAddress} + (word & 0xFFF);
        const Section* s = sectionOf(target, 4);
        if (!s || target + 4 > s->fileEnd)
          refuse(en + ": " + hex(target) + " is not in the bytes of one section");
        // Every word a gauge module relocates is an address in its own image: a base that
        // does not match them means the file's base or its relocations are wrong.
        const uint32_t value = at<uint32_t>(s->rawPointer + (target - s->start));
        if (value < base || value > end)
          refuse(en + ": the word at " + hex(target) + " holds " + hex(value) + ", outside the image " +
                 hex(base) + ".." + hex(end) + " (OptionalHeader.ImageBase " + hex(base) + ")");
      }
      offset += block.SizeOfBlock;
    }
  }

  void debug(uint32_t rva, uint32_t size) const {
    constexpr size_t kSize = sizeof(IMAGE_DEBUG_DIRECTORY);
    if (size % kSize != 0)
      refuse("DebugDirectory.Size: " + hex(size) + ", not a multiple of " + std::to_string(kSize) + " bytes");
    for (uint32_t i = 0; i < size / kSize; ++i) {
      const std::string n = "DebugDirectory[" + std::to_string(i) + "]";
      const auto d = read<IMAGE_DEBUG_DIRECTORY>(rva + uint64_t{i} * kSize, n);
      if (d.SizeOfData == 0) continue;
      if (d.PointerToRawData && !inFile(d.PointerToRawData, d.SizeOfData))
        refuse(n + ".PointerToRawData: " + hex(d.PointerToRawData) + " + " + hex(d.SizeOfData) +
               " runs past the end of the file");
      if (d.AddressOfRawData && uint64_t{d.AddressOfRawData} + d.SizeOfData > opt_.SizeOfImage)
        refuse(n + ".AddressOfRawData: " + hex(d.AddressOfRawData) + " + " + hex(d.SizeOfData) +
               " runs past the end of the image");
    }
  }

  void tls(uint32_t rva, uint32_t size) const {
    needSize("TLSDirectory", size, sizeof(IMAGE_TLS_DIRECTORY32), "a TLS directory");
    const auto d = read<IMAGE_TLS_DIRECTORY32>(rva, "TLSDirectory");
    if (d.StartAddressOfRawData || d.EndAddressOfRawData) {
      rvaOf(d.StartAddressOfRawData, 0, "TLSDirectory.StartAddressOfRawData");
      rvaOf(d.EndAddressOfRawData, 0, "TLSDirectory.EndAddressOfRawData");
      if (d.EndAddressOfRawData < d.StartAddressOfRawData)
        refuse("TLSDirectory.EndAddressOfRawData: " + hex(d.EndAddressOfRawData) + ", before its start " +
               hex(d.StartAddressOfRawData));
    }
    writableWord(d.AddressOfIndex, "TLSDirectory.AddressOfIndex", "the loader");
    if (d.AddressOfCallBacks == 0) return;
    const uint32_t list = rvaOf(d.AddressOfCallBacks, 4, "TLSDirectory.AddressOfCallBacks");
    for (uint32_t i = 0;; ++i) {
      const std::string n = "TLSDirectory.AddressOfCallBacks[" + std::to_string(i) + "]";
      if (i == kMaxListEntries) refuse(n + ": no NULL entry before it");
      const auto callback = read<uint32_t>(uint64_t{list} + i * 4, n);
      if (callback == 0) return;
      code(callback, n);
    }
  }

  void loadConfig(uint32_t rva, uint32_t size) const {
    needSize("LoadConfigDirectory", size, 4, "its own Size field");
    const auto own = read<uint32_t>(rva, "LoadConfigDirectory");
    if (own < 4 || own > size)
      refuse("LoadConfigDirectory: its Size field says " + hex(own) + ", expected 4 to the directory's " +
             hex(size));
    auto field = [&](uint32_t offset) -> uint32_t {
      return offset + 4 <= own ? read<uint32_t>(uint64_t{rva} + offset, "LoadConfigDirectory") : 0;
    };
    const std::pair<uint32_t, const char*> addresses[] = {
        {0x20, "LockPrefixTable"},  {0x38, "EditList"},
        {0x48, "GuardCFCheckFunctionPointer"}, {0x4C, "GuardCFDispatchFunctionPointer"}};
    for (const auto& [offset, name] : addresses)
      if (const uint32_t va = field(offset)) rvaOf(va, 4, std::string("LoadConfigDirectory.") + name);
    if (const uint32_t cookie = field(0x3C))
      writableWord(cookie, "LoadConfigDirectory.SecurityCookie", "the loader");
    const uint32_t handlers = field(0x40), handlerCount = field(0x44);
    if (handlerCount > kMaxListEntries)
      refuse("LoadConfigDirectory.SEHandlerCount: " + std::to_string(handlerCount) + ", more than " +
             std::to_string(kMaxListEntries));
    if (handlers || handlerCount)
      rvaOf(handlers, handlerCount * 4, "LoadConfigDirectory.SEHandlerTable");
    const uint32_t functions = field(0x50), functionCount = field(0x54);
    if (functionCount > kMaxListEntries)
      refuse("LoadConfigDirectory.GuardCFFunctionCount: " + std::to_string(functionCount) +
             ", more than " + std::to_string(kMaxListEntries));
    if (functions || functionCount)
      rvaOf(functions, functionCount * 4, "LoadConfigDirectory.GuardCFFunctionTable");
  }

  void boundImports(uint32_t rva, uint32_t size) const {
    constexpr size_t kSize = sizeof(IMAGE_BOUND_IMPORT_DESCRIPTOR);
    for (uint32_t offset = 0, i = 0;; ++i) {
      const std::string n = "BoundImportDescriptor[" + std::to_string(i) + "]";
      if (offset + kSize > size)
        refuse("BoundImportDirectory.Size: " + hex(size) + " ends before the descriptors' all-zero end");
      const auto d = read<IMAGE_BOUND_IMPORT_DESCRIPTOR>(uint64_t{rva} + offset, n);
      if (d.TimeDateStamp == 0 && d.OffsetModuleName == 0) return;
      if (d.OffsetModuleName >= size)
        refuse(n + ".OffsetModuleName: " + hex(d.OffsetModuleName) + " outside the directory");
      string(uint64_t{rva} + d.OffsetModuleName, n + ".OffsetModuleName");
      offset += kSize * (1 + uint32_t{d.NumberOfModuleForwarderRefs});
    }
  }

  void delayImports(uint32_t rva, uint32_t size) const {
    for (uint32_t i = 0;; ++i) {
      const std::string n = "DelayImportDescriptor[" + std::to_string(i) + "]";
      const auto d = descriptor<IMAGE_DELAYLOAD_DESCRIPTOR>(rva, size, i, "DelayImportDirectory", n);
      if (d.DllNameRVA == 0) return;
      if (d.Attributes.AllAttributes != 1)
        refuse(n + ".Attributes: " + hex(d.Attributes.AllAttributes) + ", expected 1 (addresses as RVAs)");
      string(d.DllNameRVA, n + ".DllNameRVA");
      writableWord(opt_.ImageBase + uint64_t{d.ModuleHandleRVA}, n + ".ModuleHandleRVA", "the delay loader");
      thunks(d.ImportNameTableRVA, n + ".ImportNameTableRVA");
      fileBytes(d.ImportAddressTableRVA, 4, n + ".ImportAddressTableRVA");
    }
  }

  const std::vector<uint8_t>& bytes_;
  size_t nt_ = 0;
  size_t table_ = 0;
  IMAGE_FILE_HEADER file_{};
  IMAGE_OPTIONAL_HEADER32 opt_{};
  std::vector<Section> sections_;
};

}  // namespace

std::string checkModuleFile(const std::vector<uint8_t>& bytes) {
  try {
    FileCheck(bytes).run();
  } catch (const FileError& e) {
    return e.message;
  }
  return "";
}

}  // namespace host
