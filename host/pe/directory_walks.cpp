// The directory walks. A loader follows every list here to its end, so each list must end
// inside the bytes it is read from.
#include "pe/directory_walks.h"

#include <algorithm>
#include <string>
#include <utility>

#include "pe/resource_tree.h"

namespace host {
namespace {

// Walks of lists a loader follows to their end stop here: far beyond any module the host reads.
constexpr uint32_t kMaxListEntries = 0x10000;

std::string hex(uint64_t value) { return fileHex(value); }

/// A word that a base relocation names: its RVA and the entry that names it.
struct RelocatedWord {
  uint32_t rva;
  // The numbers of the block and of the entry within it, counted from 0. They name the word in
  // messages and tell which of two entries comes first in the directory.
  uint32_t block, entry;
  std::string name() const {
    return "BaseRelocation[" + std::to_string(block) + "].entry[" + std::to_string(entry) + "]";
  }
};

/// Walks the base relocations, each block and entry bounded and checked, collecting the words
/// they name.
class RelocationWalk {
 public:
  // The walk keeps a reference to the file, which must outlive it.
  RelocationWalk(const FileReader& file, uint32_t rva, uint32_t size)
      : file_(file), o_(file.optional()), rva_(rva), size_(size) {}

  Result<std::vector<RelocatedWord>> run() const {
    std::vector<RelocatedWord> words;
    uint32_t offset = 0;
    // Every accepted block is at least a header long and no longer than the bytes left, so offset
    // always advances and never passes size_; that also keeps size_ - offset from wrapping.
    for (uint32_t b = 0; offset < size_; ++b) {
      const std::string n = "BaseRelocation[" + std::to_string(b) + "]";
      if (size_ - offset < sizeof(pe::BaseRelocation))
        return fail(n + ": " + std::to_string(size_ - offset) +
                    " bytes left in the directory, too few for a block header");
      // The sum is made in 64 bits, so a large directory address cannot wrap round to a low one.
      const auto block = file_.read<pe::BaseRelocation>(uint64_t{rva_} + offset, n);
      if (!block) return block.failure();
      // This must come before the entries are counted: a size below the header's would make the
      // subtraction in entries wrap.
      if (block->SizeOfBlock < sizeof(pe::BaseRelocation) || block->SizeOfBlock > size_ - offset ||
          block->SizeOfBlock % 4 != 0)
        return fail(n + ".SizeOfBlock: " + hex(block->SizeOfBlock) +
                    ", expected a multiple of 4 from 8 to the " + hex(size_ - offset) +
                    " bytes left in the directory");
      if (block->VirtualAddress % pe::kPageSize != 0)
        return fail(n + ".VirtualAddress: " + hex(block->VirtualAddress) + ", not the start of a page");
      if (block->VirtualAddress >= o_.SizeOfImage)
        return fail(n + ".VirtualAddress: " + hex(block->VirtualAddress) + " outside the image");
      if (auto r = entries(*block, b, uint64_t{rva_} + offset, words); !r) return r.failure();
      offset += block->SizeOfBlock;
    }
    // Done once all blocks are read, because two blocks may name the same word.
    if (auto r = apart(words); !r) return r.failure();
    return words;
  }

 private:
  /// The entries of block `b`, at `blockRva`; the relocation data itself no entry may change.
  Result<void> entries(const pe::BaseRelocation& block, uint32_t b, uint64_t blockRva,
                       std::vector<RelocatedWord>& words) const {
    const uint64_t directoryEnd = uint64_t{rva_} + size_;
    const uint64_t base = o_.ImageBase, end = base + o_.SizeOfImage;
    // Entries are 16-bit words after the 8-byte header: a block of 12 bytes holds (12 - 8) / 2 = 2
    // of them.
    const uint32_t count = (block.SizeOfBlock - sizeof block) / 2;
    for (uint32_t e = 0; e < count; ++e) {
      const std::string en = RelocatedWord{0, b, e}.name();
      const auto word = file_.read<uint16_t>(blockRva + sizeof block + e * 2, en);
      if (!word) return word.failure();
      // The top 4 bits are the type and the low 12 the offset in the page: 0x3010 in the block for
      // page 0x1000 is type 3 at 0x1010.
      const uint32_t type = *word >> 12;
      // Padding that fills a block to a multiple of 4; it names no word.
      if (type == pe::kRelocationAbsolute) continue;
      if (type != pe::kRelocationHighLow)
        return fail(en + ": type " + std::to_string(type) + ", expected HIGHLOW (3) or padding (0)");
      const uint64_t target = uint64_t{block.VirtualAddress} + (*word & 0xFFF);
      // All four bytes must lie in the block's page. With pages of 0x1000 bytes, offset 0xFFC just
      // fits and 0xFFD does not.
      if ((*word & 0xFFFu) + 4 > pe::kPageSize)
        return fail(en + ": the word at " + hex(target) + " runs past the page " +
                    hex(block.VirtualAddress) + " that the block names");
      // Two ranges overlap when each starts before the other ends. A word ending exactly at rva_
      // or starting at directoryEnd is therefore accepted.
      if (target < directoryEnd && target + 4 > rva_)
        return fail(en + ": the word at " + hex(target) + " lies in the relocation data itself (" +
                    hex(rva_) + " + " + hex(size_) + ")");
      // A section may be larger in memory than in the file. The second test demands bytes that are
      // really there, which the read of the value below depends on.
      const PeSection* s = file_.sectionOf(target, 4);
      if (!s || target + 4 > s->fileEnd())
        return fail(en + ": " + hex(target) + " is not in the bytes of one section");
      // Every word a module relocates is an address in its own image: a base that
      // does not match them means the file's base or its relocations are wrong.
      const uint32_t value = file_.at<uint32_t>(s->rawPointer + (target - s->rva));
      // The end itself is allowed, since code may hold the address just past its last byte. A base
      // of 0x10000000 and a size of 0x20000 accept 0x10000000 to 0x10020000.
      if (value < base || value > end)
        return fail(en + ": the word at " + hex(target) + " holds " + hex(value) +
                    ", outside the image " + hex(base) + ".." + hex(end) +
                    " (OptionalHeader.ImageBase " + hex(base) + ")");
      // The cast loses nothing: the page address has 32 bits and the word was shown to stay within
      // that page.
      words.push_back({static_cast<uint32_t>(target), b, e});
    }
    return success();
  }

  /// Each word is relocated once and overlaps no other: a word moved twice, or two that share
  /// bytes, would hold what the module means only at its preferred base. Sorts `words`.
  static Result<void> apart(std::vector<RelocatedWord>& words) {
    // Order of appearance in the directory, used to break ties in the sort and to word the
    // message.
    auto byEntry = [](const RelocatedWord& a, const RelocatedWord& b) {
      return a.block != b.block ? a.block < b.block : a.entry < b.entry;
    };
    std::sort(words.begin(), words.end(), [&](const RelocatedWord& a, const RelocatedWord& b) {
      return a.rva != b.rva ? a.rva < b.rva : byEntry(a, b);
    });
    // After sorting, neighbours are enough: if any two words overlap, some adjacent pair does as
    // well.
    for (size_t i = 1; i < words.size(); ++i) {
      const RelocatedWord& a = words[i - 1];
      const RelocatedWord& b = words[i];
      // The order by address keeps this difference from wrapping. Words at 0x1010 and 0x1014 are
      // apart; 0x1010 and 0x1012 share two bytes.
      if (b.rva - a.rva >= 4) continue;
      // Address order need not be directory order, so the pair is put back in directory order and
      // the later entry is named as the one at fault.
      const RelocatedWord& first = byEntry(a, b) ? a : b;
      const RelocatedWord& second = byEntry(a, b) ? b : a;
      return fail(second.name() + ": the word at " + hex(second.rva) +
                  (a.rva == b.rva ? " is relocated twice, by " + first.name() + " too"
                                  : " overlaps the word at " + hex(first.rva) + " that " +
                                        first.name() + " relocates"));
    }
    return success();
  }

  const FileReader& file_;
  const pe::OptionalHeader32& o_;
  const uint32_t rva_, size_;
};

// Checks one data directory of the file. run picks the walk by the directory's index, and each
// walk returns the first failure it meets, naming the field concerned.
class Walk {
 public:
  explicit Walk(const FileReader& file) : file_(file), o_(file.optional()) {}

  Result<void> run(uint32_t index, uint32_t rva, uint32_t size) const {
    switch (index) {
      case pe::kExportDirectory: return exports(rva, size);
      case pe::kImportDirectory: return imports(rva, size);
      case pe::kResourceDirectory: return resources(rva, size);
      case pe::kBaseRelocationDirectory: return relocations(rva, size);
      case pe::kDebugDirectory: return debug(rva, size);
      case pe::kTlsDirectory: return tls(rva, size);
      case pe::kLoadConfigDirectory: return loadConfig(rva, size);
      case pe::kBoundImportDirectory: return boundImports(rva, size);
      case pe::kDelayImportDirectory: return delayImports(rva, size);
      // An index without a walk of its own succeeds without its data being read.
      default: return success();
    }
  }

 private:
  static Result<void> needSize(const char* directory, uint32_t size, size_t need, const char* what) {
    if (size < need)
      return fail(std::string(directory) + ".Size: " + hex(size) + ", smaller than " + what + " (" +
                  std::to_string(need) + " bytes)");
    return success();
  }

  Result<void> exports(uint32_t rva, uint32_t size) const {
    if (auto r = needSize("ExportDirectory", size, sizeof(pe::ExportDirectory), "an export directory"); !r)
      return r;
    const auto d = file_.read<pe::ExportDirectory>(rva, "ExportDirectory");
    if (!d) return d.failure();
    if (d->Name)
      if (auto r = file_.string(d->Name, "ExportDirectory.Name"); !r) return r;
    // Limits the loops in exportNames and exportFunctions before either starts.
    if (d->NumberOfFunctions > kMaxListEntries)
      return fail("ExportDirectory.NumberOfFunctions: " + std::to_string(d->NumberOfFunctions) +
                  ", more than " + std::to_string(kMaxListEntries));
    if (d->NumberOfNames > d->NumberOfFunctions)
      return fail("ExportDirectory.NumberOfNames: " + std::to_string(d->NumberOfNames) +
                  ", more than its " + std::to_string(d->NumberOfFunctions) + " functions");
    // Addresses and lengths in bytes: 4 for each function and each name, 2 for each ordinal. The
    // order must match tableNames, which shares the index.
    const std::pair<uint64_t, uint64_t> tables[] = {{d->AddressOfFunctions, uint64_t{d->NumberOfFunctions} * 4},
                                                    {d->AddressOfNames, uint64_t{d->NumberOfNames} * 4},
                                                    {d->AddressOfNameOrdinals, uint64_t{d->NumberOfNames} * 2}};
    const char* tableNames[] = {"ExportDirectory.AddressOfFunctions", "ExportDirectory.AddressOfNames",
                                "ExportDirectory.AddressOfNameOrdinals"};
    for (size_t t = 0; t < std::size(tables); ++t)
      if (auto r = file_.fileBytes(tables[t].first, tables[t].second, tableNames[t]); !r) return r.failure();
    if (auto r = exportNames(*d); !r) return r;
    return exportFunctions(*d, rva, size);
  }

  Result<void> exportNames(const pe::ExportDirectory& d) const {
    for (uint32_t i = 0; i < d.NumberOfNames; ++i) {
      const std::string n = "ExportDirectory.AddressOfNames[" + std::to_string(i) + "]";
      const auto name = file_.read<uint32_t>(d.AddressOfNames + uint64_t{i} * 4, n);
      if (!name) return name.failure();
      if (auto r = file_.string(*name, n); !r) return r;
      const auto ordinal = file_.read<uint16_t>(d.AddressOfNameOrdinals + uint64_t{i} * 2, n);
      if (!ordinal) return ordinal.failure();
      // The word is an index into the function table, not yet raised by the directory's ordinal
      // base. With 3 functions, 0 to 2 are valid.
      if (*ordinal >= d.NumberOfFunctions)
        return fail("ExportDirectory.AddressOfNameOrdinals[" + std::to_string(i) + "]: " +
                    std::to_string(*ordinal) + ", outside the " + std::to_string(d.NumberOfFunctions) +
                    " functions");
    }
    return success();
  }

  Result<void> exportFunctions(const pe::ExportDirectory& d, uint32_t rva, uint32_t size) const {
    for (uint32_t i = 0; i < d.NumberOfFunctions; ++i) {
      const std::string n = "ExportDirectory.AddressOfFunctions[" + std::to_string(i) + "]";
      const auto function = file_.read<uint32_t>(d.AddressOfFunctions + uint64_t{i} * 4, n);
      if (!function) return function.failure();
      // An entry of 0, which marks an unused ordinal, passes this test.
      if (*function >= o_.SizeOfImage) return fail(n + ": " + hex(*function) + " outside the image");
      // An address inside the export directory is text naming another module's function, not code.
      // For a directory at 0x2000 of size 0x100, 0x2050 is such a text and 0x2100 is not.
      // Comparing first keeps the subtraction from wrapping.
      if (*function >= rva && *function - rva < size)  // a forwarder's name
        if (auto r = file_.string(*function, n); !r) return r;
    }
    return success();
  }

  /// Entry `index` of a descriptor list that ends with an all-zero entry inside the directory.
  template <typename Descriptor>
  Result<Descriptor> descriptor(uint32_t rva, uint32_t size, uint32_t index, const char* directory,
                                const std::string& field) const {
    // The whole entry must fit in the directory. With 20-byte import descriptors, a size of 40
    // allows indexes 0 and 1, so the end entry must be index 1 at the latest.
    if (uint64_t{index + 1} * sizeof(Descriptor) > size)
      return fail(std::string(directory) + ".Size: " + hex(size) +
                  " ends before the descriptors' all-zero end");
    return file_.read<Descriptor>(rva + uint64_t{index} * sizeof(Descriptor), field);
  }

  // Walks a list of 32-bit import entries up to its NULL entry. The list has no stated length, so
  // both the reads and the entry limit bound it.
  Result<void> thunks(uint32_t list, const std::string& field) const {
    for (uint32_t j = 0;; ++j) {
      // Tested before the read, so the NULL entry must be among the first kMaxListEntries words.
      if (j == kMaxListEntries)
        return fail(field + ": no NULL entry within " + std::to_string(j) + " entries");
      const std::string n = field + "[" + std::to_string(j) + "]";
      const auto thunk = file_.read<uint32_t>(list + uint64_t{j} * 4, n);
      if (!thunk) return thunk.failure();
      if (*thunk == 0) return success();
      // An entry with the flag set imports by number and has no name. Otherwise it is the address
      // of a 2-byte hint with the name after it, hence the 2 added.
      if (!(*thunk & pe::kOrdinalFlag))
        if (auto r = file_.string(uint64_t{*thunk} + 2, n + " (name)"); !r) return r;
    }
  }

  Result<void> imports(uint32_t rva, uint32_t size) const {
    for (uint32_t i = 0;; ++i) {
      const std::string n = "ImportDescriptor[" + std::to_string(i) + "]";
      // The loop has no limit of its own: descriptor fails once an index runs past the directory's
      // size.
      const auto d = descriptor<pe::ImportDescriptor>(rva, size, i, "ImportDirectory", n);
      if (!d) return d.failure();
      // A loader stops at the first descriptor without a name or an address table.
      if (d->Name == 0 || d->FirstThunk == 0) return success();
      if (auto r = file_.string(d->Name, n + ".Name"); !r) return r;
      // The lookup table is optional: 0 means that the names are found through FirstThunk alone.
      if (d->OriginalFirstThunk)
        if (auto r = thunks(d->OriginalFirstThunk, n + ".OriginalFirstThunk"); !r) return r;
      // Walked whether or not there is a lookup table, so the address table needs a NULL entry of
      // its own.
      if (auto r = thunks(d->FirstThunk, n + ".FirstThunk"); !r) return r;
    }
  }

  /// The resource tree in the file's bytes (the directory lies in one section's), and each
  /// resource's data in the file bytes of one section.
  Result<void> resources(uint32_t rva, uint32_t size) const {
    // The range must be confirmed before subspan, which does not check its arguments. The result
    // is the directory's offset in the file, where the tree's bytes begin.
    const auto offset = file_.fileBytes(rva, size, "ResourceDirectory");
    if (!offset) return offset.failure();
    const ResourceTree tree(file_.file().bytes().subspan(*offset, size));
    // walkResources calls this for the data entries it reaches. OffsetToData is an address in the
    // image, despite its name, so it goes through fileBytes rather than being used as an offset
    // into the tree.
    const ResourceVisitor data = [this](const ResourceEntry&, const pe::ResourceDataEntry& d,
                                        const std::string& path) -> Result<void> {
      if (d.Size > file_.fileSize())
        return fail(path + ".Size: " + hex(d.Size) + ", larger than the file (" + hex(file_.fileSize()) +
                    " bytes)");
      if (auto r = file_.fileBytes(d.OffsetToData, d.Size, path + ".OffsetToData"); !r) return r.failure();
      return success();
    };
    return walkResources(tree, data);
  }

  Result<void> relocations(uint32_t rva, uint32_t size) const {
    // Only the checks matter here; the list of words is dropped.
    if (auto words = relocatedWords(file_, rva, size); !words) return words.failure();
    return success();
  }

  Result<void> debug(uint32_t rva, uint32_t size) const {
    constexpr size_t kSize = sizeof(pe::DebugDirectory);
    // The directory has no end entry: its size alone gives the count, so 56 bytes are two entries
    // of 28 and a remainder is an error.
    if (size % kSize != 0)
      return fail("DebugDirectory.Size: " + hex(size) + ", not a multiple of " +
                  std::to_string(kSize) + " bytes");
    for (uint32_t i = 0; i < size / kSize; ++i) {
      const std::string n = "DebugDirectory[" + std::to_string(i) + "]";
      const auto d = file_.read<pe::DebugDirectory>(rva + uint64_t{i} * kSize, n);
      if (!d) return d.failure();
      // An entry without data has no range to check, whatever its two addresses hold.
      if (d->SizeOfData == 0) continue;
      // PointerToRawData is an offset in the file and AddressOfRawData an address in the image, so
      // each is held against its own limit. Either may be 0 when the data has no such place.
      if (d->PointerToRawData && !file_.inFile(d->PointerToRawData, d->SizeOfData))
        return fail(n + ".PointerToRawData: " + hex(d->PointerToRawData) + " + " +
                    hex(d->SizeOfData) + " runs past the end of the file");
      if (d->AddressOfRawData && uint64_t{d->AddressOfRawData} + d->SizeOfData > o_.SizeOfImage)
        return fail(n + ".AddressOfRawData: " + hex(d->AddressOfRawData) + " + " +
                    hex(d->SizeOfData) + " runs past the end of the image");
    }
    return success();
  }

  Result<void> tls(uint32_t rva, uint32_t size) const {
    if (auto r = needSize("TLSDirectory", size, sizeof(pe::TlsDirectory32), "a TLS directory"); !r) return r;
    const auto d = file_.read<pe::TlsDirectory32>(rva, "TLSDirectory");
    if (!d) return d.failure();
    // The addresses in this directory include the image base, so rvaOf converts them first. Both
    // being 0 means there is no initial data; if just one is set, both are checked.
    if (d->StartAddressOfRawData || d->EndAddressOfRawData) {
      // Length 0 asks about the address alone, as the end address points just past the last byte
      // and may have nothing after it.
      if (auto r = file_.rvaOf(d->StartAddressOfRawData, 0, "TLSDirectory.StartAddressOfRawData"); !r)
        return r.failure();
      if (auto r = file_.rvaOf(d->EndAddressOfRawData, 0, "TLSDirectory.EndAddressOfRawData"); !r)
        return r.failure();
      if (d->EndAddressOfRawData < d->StartAddressOfRawData)
        return fail("TLSDirectory.EndAddressOfRawData: " + hex(d->EndAddressOfRawData) +
                    ", before its start " + hex(d->StartAddressOfRawData));
    }
    // The loader stores the module's TLS index in this word, so it is required even without
    // initial data or callbacks.
    if (auto r = file_.writableWord(d->AddressOfIndex, "TLSDirectory.AddressOfIndex", "the loader"); !r)
      return r;
    if (d->AddressOfCallBacks == 0) return success();
    // Covers the first word of the list only; each later word is checked by its own read below.
    const auto list = file_.rvaOf(d->AddressOfCallBacks, 4, "TLSDirectory.AddressOfCallBacks");
    if (!list) return list.failure();
    for (uint32_t i = 0;; ++i) {
      const std::string n = "TLSDirectory.AddressOfCallBacks[" + std::to_string(i) + "]";
      // The limit comes before the read, so a list without a NULL entry cannot keep the loop
      // going.
      if (i == kMaxListEntries) return fail(n + ": no NULL entry before it");
      const auto callback = file_.read<uint32_t>(uint64_t{*list} + i * 4, n);
      if (!callback) return callback.failure();
      if (*callback == 0) return success();
      if (auto r = file_.code(*callback, n); !r) return r;
    }
  }

  Result<void> loadConfig(uint32_t rva, uint32_t size) const {
    if (auto r = needSize("LoadConfigDirectory", size, 4, "its own Size field"); !r) return r;
    const auto own = file_.read<uint32_t>(rva, "LoadConfigDirectory");
    if (!own) return own.failure();
    // The structure has grown over time and states its own length, which must cover at least that
    // Size field and stay inside the directory.
    if (*own < 4 || *own > size)
      return fail("LoadConfigDirectory: its Size field says " + hex(*own) +
                  ", expected 4 to the directory's " + hex(size));
    // The fields of a load configuration of `own` bytes; those past its end read as 0.
    auto field = [&](uint32_t offset) -> Result<uint32_t> {
      // A field counts only if all four bytes lie within the stated length. With a length of 0x48,
      // the field at 0x44 is read and the one at 0x48 counts as 0, that is, absent.
      if (offset + 4 > *own) return uint32_t{0};
      return file_.read<uint32_t>(uint64_t{rva} + offset, "LoadConfigDirectory");
    };
    const std::pair<uint32_t, const char*> addresses[] = {
        {0x20, "LockPrefixTable"},  {0x38, "EditList"},
        {0x48, "GuardCFCheckFunctionPointer"}, {0x4C, "GuardCFDispatchFunctionPointer"}};
    // Each of these fields holds an address that includes the image base; 0 means it is not used.
    for (const auto& [offset, name] : addresses) {
      const auto va = field(offset);
      if (!va) return va.failure();
      if (*va)
        if (auto r = file_.rvaOf(*va, 4, std::string("LoadConfigDirectory.") + name); !r) return r.failure();
    }
    const auto cookie = field(0x3C);
    if (!cookie) return cookie.failure();
    // The loader replaces the cookie's value at load time, so a readable address is not enough:
    // the word must be writable.
    if (*cookie)
      if (auto r = file_.writableWord(*cookie, "LoadConfigDirectory.SecurityCookie", "the loader"); !r)
        return r;
    if (auto r = loadConfigTable(field, 0x40, "SEHandlerTable", "SEHandlerCount"); !r) return r;
    return loadConfigTable(field, 0x50, "GuardCFFunctionTable", "GuardCFFunctionCount");
  }

  /// A table of the load configuration: its address at `offset`, its count of words after it.
  template <typename Field>
  Result<void> loadConfigTable(const Field& field, uint32_t offset, const char* table,
                               const char* count) const {
    // The count is the word right after the address: offset 0x40 has its count at 0x44, and 0x50
    // at 0x54.
    const auto address = field(offset), entries = field(offset + 4);
    if (!address) return address.failure();
    if (!entries) return entries.failure();
    // This also keeps the multiplication by 4 below from overflowing: the largest accepted count
    // gives 0x40000 bytes.
    if (*entries > kMaxListEntries)
      return fail(std::string("LoadConfigDirectory.") + count + ": " + std::to_string(*entries) +
                  ", more than " + std::to_string(kMaxListEntries));
    // Only when both are 0 is there no table. A count without an address is still checked, and so
    // is an address with count 0.
    if (*address || *entries)
      if (auto r = file_.rvaOf(*address, *entries * 4, std::string("LoadConfigDirectory.") + table); !r)
        return r.failure();
    return success();
  }

  Result<void> boundImports(uint32_t rva, uint32_t size) const {
    constexpr size_t kSize = sizeof(pe::BoundImportDescriptor);
    for (uint32_t offset = 0, i = 0;; ++i) {
      const std::string n = "BoundImportDescriptor[" + std::to_string(i) + "]";
      // Tested on every turn before reading, so a jump past the end made by a large forwarder
      // count below is caught here.
      if (offset + kSize > size)
        return fail("BoundImportDirectory.Size: " + hex(size) +
                    " ends before the descriptors' all-zero end");
      const auto d = file_.read<pe::BoundImportDescriptor>(uint64_t{rva} + offset, n);
      if (!d) return d.failure();
      if (d->TimeDateStamp == 0 && d->OffsetModuleName == 0) return success();
      // Names are given as offsets from the start of the directory, not as addresses in the image,
      // so rva is added only after this test.
      if (d->OffsetModuleName >= size)
        return fail(n + ".OffsetModuleName: " + hex(d->OffsetModuleName) + " outside the directory");
      if (auto r = file_.string(uint64_t{rva} + d->OffsetModuleName, n + ".OffsetModuleName"); !r)
        return r;
      // Forwarder records follow their descriptor and have the same size. With 8-byte records, a
      // descriptor with 2 of them moves offset by 24; i counts descriptors only.
      offset += kSize * (1 + uint32_t{d->NumberOfModuleForwarderRefs});
    }
  }

  Result<void> delayImports(uint32_t rva, uint32_t size) const {
    for (uint32_t i = 0;; ++i) {
      const std::string n = "DelayImportDescriptor[" + std::to_string(i) + "]";
      const auto d = descriptor<pe::DelayLoadDescriptor>(rva, size, i, "DelayImportDirectory", n);
      if (!d) return d.failure();
      // The list ends at the first entry without a module name, whatever its other fields hold.
      if (d->DllNameRVA == 0) return success();
      // Must be settled before the fields below are used: with another value they could hold full
      // addresses instead of RVAs.
      if (d->Attributes != 1)
        return fail(n + ".Attributes: " + hex(d->Attributes) + ", expected 1 (addresses as RVAs)");
      if (auto r = file_.string(d->DllNameRVA, n + ".DllNameRVA"); !r) return r;
      // writableWord takes an address that includes the image base, as the TLS fields do, so the
      // base is added to the RVA here. The delay loader stores the module's handle in this word.
      if (auto r = file_.writableWord(o_.ImageBase + uint64_t{d->ModuleHandleRVA}, n + ".ModuleHandleRVA",
                                      "the delay loader");
          !r)
        return r;
      if (auto r = thunks(d->ImportNameTableRVA, n + ".ImportNameTableRVA"); !r) return r;
      // Not walked like the name table: before the first call, its words hold addresses of code
      // that resolves the import, not names.
      if (auto r = file_.fileBytes(d->ImportAddressTableRVA, 4, n + ".ImportAddressTableRVA"); !r)
        return r.failure();
    }
  }

  const FileReader& file_;
  const pe::OptionalHeader32& o_;
};

}  // namespace

// The Walk lives for this call only, so its reference to file cannot outlast the caller's object.
Result<void> walkDirectory(const FileReader& file, uint32_t index, uint32_t rva, uint32_t size) {
  return Walk(file).run(index, rva, size);
}

// The addresses come back in ascending order, at least 4 apart, because run sorts them and fails
// on any repeat or overlap. An empty directory gives an empty list.
Result<std::vector<uint32_t>> relocatedWords(const FileReader& file, uint32_t rva, uint32_t size) {
  const auto words = RelocationWalk(file, rva, size).run();
  if (!words) return words.failure();
  std::vector<uint32_t> rvas;
  rvas.reserve(words->size());
  for (const RelocatedWord& w : *words) rvas.push_back(w.rva);
  return rvas;
}

}  // namespace host
