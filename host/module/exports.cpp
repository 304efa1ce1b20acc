// The export directory of a gauge module names exactly two data records, ImportTable at
// ordinal 1 and Linkage at ordinal 2, and nothing else. Both are found here, in memory.
#include <algorithm>
#include <array>
#include <tuple>
#include <utility>
#include <vector>

#include "module/image_checks.h"
#include "module/loader.h"

namespace host {
namespace {

// Finds the module's two data exports in its mapped image and stores their addresses on the
// Module. The export directory is copied and its tables are bounds-checked before any entry is
// read; then the names are collected, surplus exports are refused, and each expected name is
// resolved to an address. ExportTables holds that state, so read() must succeed before
// onlyExpected() or address() is called. The Module's two pointers are set only once both records
// have passed their own checks, and the first failure ends the work with its reason.
struct Expected {
  const char* name;
  uint32_t ordinal;
};
constexpr std::array<Expected, 2> kExports{{{"ImportTable", 1}, {"Linkage", 2}}};

// The directory's counts are bounded before its tables are: far beyond two exports.
constexpr uint32_t kMaxExports = 0x10000;

// Positions count from 1, so 3 gives "third"; 0 or anything past 10 falls back to wording such as
// "export number 11 as", which still reads correctly before "export".
std::string countWord(size_t position) {
  static const char* const words[] = {"first", "second", "third", "fourth", "fifth",
                                      "sixth", "seventh", "eighth", "ninth", "tenth"};
  return position >= 1 && position <= 10 ? words[position - 1]
                                         : "export number " + std::to_string(position) + " as";
}

/// The export directory in memory, its tables checked before they are read.
class ExportTables {
 public:
  ExportTables(const Module& module, const ImageChecks& check) : module_(module), check_(check) {}

  Result<void> read(const pe::DataDirectoryEntry& entry) {
    entry_ = entry;
    if (entry.VirtualAddress == 0 || entry.Size == 0) return fail("exports: no export directory");
    const uintptr_t base = module_.base();
    const uintptr_t directoryAddress = base + entry.VirtualAddress;
    if (auto r = check_.record(directoryAddress, sizeof(pe::ExportDirectory), "exports: directory",
                               "export directory");
        !r)
      return r;
    directory_ = *reinterpret_cast<const pe::ExportDirectory*>(directoryAddress);
    const uint32_t names = directory_.NumberOfNames, functions = directory_.NumberOfFunctions;
    // This bound also keeps the table sizes below from wrapping in 32 bits: 0x10000 functions need
    // 0x40000 bytes, while an unchecked count of 0x40000000 times 4 would wrap to 0.
    if (names > kMaxExports || functions > kMaxExports)
      return fail("exports: " + std::to_string(std::max(names, functions)) + " exports");
    // The name and ordinal tables run in parallel, so both are sized by the number of names;
    // ordinal entries are 16 bits wide, the others 32.
    const std::tuple<uint32_t, uint32_t, const char*> tables[] = {
        {directory_.AddressOfFunctions, functions * 4u, "exports: function table"},
        {directory_.AddressOfNames, names * 4u, "exports: name table"},
        {directory_.AddressOfNameOrdinals, names * 2u, "exports: ordinal table"}};
    for (const auto& [rva, size, field] : tables)
      if (auto r = check_.record(base + rva, size, field, "table"); !r) return r;
    functionRvas_ = reinterpret_cast<const uint32_t*>(base + directory_.AddressOfFunctions);
    return readNames();
  }

  /// Fails unless the directory holds the expected exports and no others.
  Result<void> onlyExpected() const {
    size_t used = 0;
    // A zero RVA is a gap in the ordinal range, not an export, so it is not counted.
    for (uint32_t i = 0; i < functions(); ++i) used += functionRvas_[i] != 0;
    // The larger count catches both kinds of surplus: three functions of which two are named, or
    // three names that share two functions.
    const size_t count = std::max<size_t>(used, named_.size());
    // A count within the limit says nothing about which names are present; address() finds a
    // missing or misnamed one.
    if (count <= kExports.size()) return success();
    for (const auto& [name, index] : named_) {
      bool known = false;
      for (const Expected& e : kExports) known |= name == e.name;
      if (!known)
        return fail("exports: unexpected " + countWord(kExports.size() + 1) + " export \"" + name + "\"");
    }
    // Every name is an expected one here, so the surplus is sought among functions that no name
    // refers to.
    for (uint32_t i = 0; i < functions(); ++i) {
      bool hasName = false;
      for (const auto& n : named_) hasName |= n.second == i;
      if (functionRvas_[i] != 0 && !hasName)
        return fail("exports: unexpected " + countWord(kExports.size() + 1) + " export, ordinal " +
                    std::to_string(directory_.Base + i) + " without a name");
    }
    // Reached when the surplus is neither an unknown name nor a nameless function, as when an
    // expected name is listed twice.
    return fail("exports: " + std::to_string(count) + " exports, expected 2");
  }

  /// The address of expected export `e`, exported by name at its ordinal and not forwarded.
  Result<uintptr_t> address(const Expected& e) const {
    const std::pair<std::string, uint32_t>* found = nullptr;
    for (const auto& n : named_)
      if (n.first == e.name) found = &n;
    const std::string field = std::string("exports: \"") + e.name + "\"";
    if (!found) return fail(std::string("exports: no export named \"") + e.name + "\"");
    if (found->second >= functions()) return fail(field + ": ordinal index outside the function table");
    // The name leads to a table index, and the directory's Base turns it into an ordinal: with
    // Base 1, index 1 is ordinal 2.
    const uint32_t ordinal = directory_.Base + found->second;
    if (ordinal != e.ordinal)
      return fail(field + " has ordinal " + std::to_string(ordinal) + ", expected " +
                  std::to_string(e.ordinal));
    const uint32_t rva = functionRvas_[found->second];
    // In the PE format, an export RVA inside the export directory's own range points to a
    // forwarder string, not to data. With the directory at 0x2000 and size 0x100, 0x2050 is
    // forwarded and 0x2100 is not.
    if (rva >= entry_.VirtualAddress && rva - entry_.VirtualAddress < entry_.Size)
      return fail(field + " is forwarded to another module");
    return module_.base() + rva;
  }

 private:
  uint32_t functions() const { return directory_.NumberOfFunctions; }

  /// Every name, with the function index it stands for.
  Result<void> readNames() {
    const uintptr_t base = module_.base();
    const auto* nameRvas = reinterpret_cast<const uint32_t*>(base + directory_.AddressOfNames);
    const auto* nameOrdinals = reinterpret_cast<const uint16_t*>(base + directory_.AddressOfNameOrdinals);
    for (uint32_t i = 0; i < directory_.NumberOfNames; ++i) {
      const auto name = check_.string(base + nameRvas[i], "exports: name " + std::to_string(i));
      if (!name) return name.failure();
      // The stored value is an index into the function table without Base added, and is not
      // bounded here; address() checks it before using it.
      named_.emplace_back(*name, nameOrdinals[i]);
    }
    return success();
  }

  const Module& module_;
  const ImageChecks& check_;
  pe::DataDirectoryEntry entry_{};
  pe::ExportDirectory directory_{};
  // Points into the module's image, and stays null until read() has checked the table.
  const uint32_t* functionRvas_ = nullptr;
  std::vector<std::pair<std::string, uint32_t>> named_;
};

}  // namespace

Result<void> ModuleLoader::checkExports(Module& module) {
  const ImageChecks check(module);
  ExportTables exports(module, check);
  if (auto r = exports.read(module.headers_.directory(pe::kExportDirectory)); !r) return r;
  if (auto r = exports.onlyExpected(); !r) return r;
  uintptr_t addresses[kExports.size()] = {};
  for (size_t k = 0; k < kExports.size(); ++k) {
    const Result<uintptr_t> address = exports.address(kExports[k]);
    if (!address) return address.failure();
    addresses[k] = *address;
  }
  // Addresses follow the order of kExports, so index 0 is ImportTable, which must be writable, and
  // index 1 is Linkage.
  if (auto r = check.writableRecord(addresses[0], sizeof(gauge::ImportTable), "exports: \"ImportTable\"",
                                    "ImportTable");
      !r)
    return r;
  if (auto r = check.record(addresses[1], sizeof(gauge::Linkage), "exports: \"Linkage\"", "Linkage"); !r)
    return r;
  module.importTable_ = reinterpret_cast<gauge::ImportTable*>(addresses[0]);
  module.linkage_ = reinterpret_cast<gauge::Linkage*>(addresses[1]);
  return success();
}

}  // namespace host
