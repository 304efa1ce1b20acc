// A module's resource directory as bytes (the file's copy, or the mapped image's), and the one
// walk of it that both the file check and the listing of resources make: three levels of
// tables (type, name, language) down to the data entries, every read bounded by the
// directory's bytes, every table reached once, and no more entries read in all than the
// directory's bytes can hold. A refusal names the path of entries and the field:
// "ResourceDirectory.entry[0].entry[2].OffsetToData: 0x80000000, a table already reached".
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/result.h"
#include "pe/format.h"

namespace host {

/// A resource as a resource directory lists it. A name is either a number or a string (then
/// `id` is 0 and `name` holds it).
struct ResourceName {
  uint32_t id = 0;
  std::string name;
  std::string text() const;  // "4096" or "\"NAME\""
};

struct ResourceEntry {
  ResourceName type;
  ResourceName id;
  uint16_t language = 0;
  uint32_t size = 0;
};

class ResourceTree {
 public:
  /// The directory's bytes, which outlive the tree.
  explicit ResourceTree(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
  bool holds(uint64_t offset, uint64_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }

  /// The header of the table at `offset`; `path` names the entry that leads to it.
  Result<pe::ResourceDirectory> table(uint32_t offset, const std::string& path) const;
  /// Entry `index` of the table at `offset`, which has been found whole by `entries`.
  pe::ResourceDirectoryEntry entry(uint32_t offset, uint32_t index) const;
  /// How many entries the table at `offset` lists, once they are known to lie in the bytes.
  Result<uint32_t> entries(uint32_t offset, const std::string& path) const;
  /// The target of the first entry of the table at `offset` whose name is the number `key`.
  Result<uint32_t> target(uint32_t offset, uint32_t key) const;
  /// The data entry at `offset`.
  Result<pe::ResourceDataEntry> data(uint32_t offset, const std::string& path) const;
  /// A table entry's name: a number, or a counted UTF-16 string (written with '?' past ASCII).
  Result<ResourceName> name(uint32_t raw, const std::string& path) const;

 private:
  template <typename T>
  T at(uint32_t offset) const;

  std::span<const uint8_t> bytes_;
};

/// Told of each data entry the walk reaches: the resource, its data entry, and the path that
/// names it ("ResourceDirectory.entry[0].entry[1].entry[0]").
using ResourceVisitor =
    std::function<Result<void>(const ResourceEntry&, const pe::ResourceDataEntry&, const std::string&)>;

/// Walks the whole tree from its root table, in directory order.
Result<void> walkResources(const ResourceTree& tree, const ResourceVisitor& visit);

}  // namespace host
