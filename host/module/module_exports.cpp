// The export directory of a gauge module names exactly two data records, ImportTable at
// ordinal 1 and Linkage at ordinal 2, and nothing else. Both are found here, in memory.
#include <array>

#include "module/module_loader.h"

namespace host {
namespace {

// Resolves the two expected exports of a mapped module and stores them as typed pointers on the
// Module. checkExports drives ExportTables in a fixed order: read copies and bounds the directory
// and collects its names, onlyExpected rejects surplus entries, and address turns each expected
// name into an absolute address. The later two depend on what read has stored, so they must not
// run before it succeeds. The first failure is returned at once, and the pointers are set only
// after both records have passed their own checks.
struct Expected {
  const char* name;
  uint32_t ordinal;
};
// The order matters: checkExports takes result 0 as the import table and result 1 as the linkage.
// The array's size is also the limit that onlyExpected enforces.
constexpr std::array<Expected, 2> kExports{{{"ImportTable", 1}, {"Linkage", 2}}};

// Positions count from one, so 3 gives "third"; 0 and anything above 10 fall back to digits
// instead of indexing outside the array.
std::string countWord(size_t position) {
  static const char* const words[] = {"first", "second", "third", "fourth", "fifth",
                                      "sixth", "seventh", "eighth", "ninth", "tenth"};
  return position >= 1 && position <= 10 ? words[position - 1]
                                         : "export number " + std::to_string(position) + " as";
}

}  // namespace

void ModuleLoader::checkExports(Module& module) {
  const ImageChecks check(module);
  const uintptr_t base = module.base();
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT)
    fail("exports: no export directory");
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (entry.VirtualAddress == 0 || entry.Size == 0) fail("exports: no export directory");
  const uintptr_t directoryAddress = base + entry.VirtualAddress;
  check.record(directoryAddress, sizeof(IMAGE_EXPORT_DIRECTORY), "exports: directory",
               "export directory");
  const auto& directory = *reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(directoryAddress);

  const uint32_t names = directory.NumberOfNames;
  const uint32_t functions = directory.NumberOfFunctions;
  if (names > 0x10000 || functions > 0x10000)
    fail("exports: " + std::to_string(std::max(names, functions)) + " exports");
  check.record(base + directory.AddressOfFunctions, functions * 4u, "exports: function table",
               "table");
  check.record(base + directory.AddressOfNames, names * 4u, "exports: name table", "table");
  check.record(base + directory.AddressOfNameOrdinals, names * 2u, "exports: ordinal table",
               "table");
  const auto* functionRvas = reinterpret_cast<const uint32_t*>(base + directory.AddressOfFunctions);
  const auto* nameRvas = reinterpret_cast<const uint32_t*>(base + directory.AddressOfNames);
  const auto* nameOrdinals = reinterpret_cast<const uint16_t*>(base + directory.AddressOfNameOrdinals);

  // Every name, with the function index it stands for.
  std::vector<std::pair<std::string, uint32_t>> named;
  for (uint32_t i = 0; i < names; ++i)
    named.emplace_back(check.string(base + nameRvas[i], "exports: name " + std::to_string(i)),
                       nameOrdinals[i]);

  size_t used = 0;
  for (uint32_t i = 0; i < functions; ++i) used += functionRvas[i] != 0;
  const size_t count = std::max<size_t>(used, names);
  if (count > kExports.size()) {
    for (const auto& [name, index] : named) {
      bool known = false;
      for (const Expected& e : kExports) known |= name == e.name;
      if (!known)
        fail("exports: unexpected " + countWord(kExports.size() + 1) + " export \"" + name + "\"");
    }
    for (uint32_t i = 0; i < functions; ++i) {
      bool hasName = false;
      for (const auto& n : named) hasName |= n.second == i;
      if (functionRvas[i] != 0 && !hasName)
        fail("exports: unexpected " + countWord(kExports.size() + 1) + " export, ordinal " +
             std::to_string(directory.Base + i) + " without a name");
    }
    fail("exports: " + std::to_string(count) + " exports, expected 2");
  }

  uintptr_t addresses[kExports.size()] = {};
  for (size_t k = 0; k < kExports.size(); ++k) {
    const Expected& e = kExports[k];
    const std::pair<std::string, uint32_t>* found = nullptr;
    for (const auto& n : named)
      if (n.first == e.name) found = &n;
    const std::string field = std::string("exports: \"") + e.name + "\"";
    if (!found) fail(std::string("exports: no export named \"") + e.name + "\"");
    if (found->second >= functions) fail(field + ": ordinal index outside the function table");
    const uint32_t ordinal = directory.Base + found->second;
    if (ordinal != e.ordinal)
      fail(field + " has ordinal " + std::to_string(ordinal) + ", expected " +
           std::to_string(e.ordinal));
    const uint32_t rva = functionRvas[found->second];
    if (rva >= entry.VirtualAddress && rva - entry.VirtualAddress < entry.Size)
      fail(field + " is forwarded to another module");
    addresses[k] = base + rva;
  }
  check.writableRecord(addresses[0], sizeof(gauge::ImportTable), "exports: \"ImportTable\"",
                       "ImportTable");
  check.record(addresses[1], sizeof(gauge::Linkage), "exports: \"Linkage\"", "Linkage");
  module.importTable_ = reinterpret_cast<gauge::ImportTable*>(addresses[0]);
  module.linkage_ = reinterpret_cast<gauge::Linkage*>(addresses[1]);
}

}  // namespace host
