// The resource walk. A sound tree reaches each table through one entry and its tables' entries
// never share bytes, so a walk that meets a table twice, or reads more entries in all than
// the directory's bytes hold, has met a damaged directory and stops there.
#include "pe/resource_tree.h"

#include <cstring>
#include <vector>

#include "pe/file_reader.h"

namespace host {
namespace {

constexpr int kLevels = 3;  // type, name, language
constexpr uint32_t kSubdirectory = pe::kResourceSubdirectory;

std::string hex(uint64_t value) { return fileHex(value); }

std::string entryPath(const std::string& table, uint32_t index) {
  return table + ".entry[" + std::to_string(index) + "]";
}

class TreeWalk {
 public:
  TreeWalk(const ResourceTree& tree, const ResourceVisitor& visit)
      : tree_(tree), visit_(visit), entriesLeft_(tree.size() / sizeof(pe::ResourceDirectoryEntry)) {}

  Result<void> run() {
    if (!tree_.holds(0, sizeof(pe::ResourceDirectory)))
      return fail("ResourceDirectory.Size: " + hex(tree_.size()) + ", smaller than its root table (" +
                  std::to_string(sizeof(pe::ResourceDirectory)) + " bytes)");
    return walk(0, 0, "ResourceDirectory", {});
  }

 private:
  /// The table at `offset`, on level `depth`, that the entry `path` leads to.
  Result<void> walk(uint32_t offset, int depth, const std::string& path, const ResourceEntry& entry) {
    reached_.push_back(offset);
    const auto count = tree_.entries(offset, path);
    if (!count) return count.failure();
    if (*count > entriesLeft_)
      return fail(path + ".NumberOfIdEntries: " + std::to_string(*count) +
                  " entries with the named ones, more in all than the " + hex(tree_.size()) +
                  " bytes of the directory hold");
    entriesLeft_ -= *count;
    for (uint32_t i = 0; i < *count; ++i)
      if (auto r = walkEntry(tree_.entry(offset, i), depth, entryPath(path, i), entry); !r) return r;
    return success();
  }

  Result<void> walkEntry(const pe::ResourceDirectoryEntry& e, int depth, const std::string& path,
                         const ResourceEntry& entry) {
    ResourceEntry next = entry;
    if (depth == 0 || depth == 1) {
      const Result<ResourceName> name = tree_.name(e.Name, path);
      if (!name) return name.failure();
      (depth == 0 ? next.type : next.id) = *name;
    }
    if (depth == 2) next.language = static_cast<uint16_t>(e.Name & 0xFFFF);
    const uint32_t target = e.OffsetToData;
    if (!(target & kSubdirectory)) {
      const auto data = tree_.data(target, path);
      if (!data) return data.failure();
      return visit_(next, *data, path);
    }
    const uint32_t table = target & ~kSubdirectory;
    const std::string field = path + ".OffsetToData: " + hex(target);
    if (depth + 1 >= kLevels)
      return fail(field + ", a fourth level of tables, but resources have three (type, name, language)");
    for (const uint32_t seen : reached_)
      if (seen == table) return fail(field + ", a table already reached through another entry");
    if (!tree_.holds(table, sizeof(pe::ResourceDirectory)))
      return fail(field + ", a table outside the directory of " + hex(tree_.size()) + " bytes");
    return walk(table, depth + 1, path, next);
  }

  const ResourceTree& tree_;
  const ResourceVisitor& visit_;
  uint32_t entriesLeft_;
  std::vector<uint32_t> reached_;
};

}  // namespace

template <typename T>
T ResourceTree::at(uint32_t offset) const {
  T value{};
  if (holds(offset, sizeof(T))) std::memcpy(&value, bytes_.data() + offset, sizeof(T));
  return value;
}

Result<pe::ResourceDirectory> ResourceTree::table(uint32_t offset, const std::string& path) const {
  if (!holds(offset, sizeof(pe::ResourceDirectory)))
    return fail(path + ": a table at " + hex(offset) + ", outside the directory of " + hex(size()) +
                " bytes");
  return at<pe::ResourceDirectory>(offset);
}

Result<uint32_t> ResourceTree::entries(uint32_t offset, const std::string& path) const {
  const auto header = table(offset, path);
  if (!header) return header.failure();
  const uint32_t count = uint32_t{header->NumberOfNamedEntries} + header->NumberOfIdEntries;
  const uint64_t first = uint64_t{offset} + sizeof(pe::ResourceDirectory);
  if (!holds(first, uint64_t{count} * sizeof(pe::ResourceDirectoryEntry)))
    return fail(path + ".NumberOfIdEntries: " + std::to_string(header->NumberOfIdEntries) + " and " +
                std::to_string(header->NumberOfNamedEntries) + " named, more entries than the " +
                hex(size() - first) + " bytes after the table hold");
  return count;
}

pe::ResourceDirectoryEntry ResourceTree::entry(uint32_t offset, uint32_t index) const {
  return at<pe::ResourceDirectoryEntry>(offset + sizeof(pe::ResourceDirectory) +
                                        index * sizeof(pe::ResourceDirectoryEntry));
}

Result<uint32_t> ResourceTree::target(uint32_t offset, uint32_t key) const {
  const auto count = entries(offset, "ResourceDirectory");
  if (!count) return count.failure();
  for (uint32_t i = 0; i < *count; ++i)
    if (const auto e = entry(offset, i); e.Name == key) return e.OffsetToData;
  return fail("resources: no entry " + std::to_string(key));
}

Result<pe::ResourceDataEntry> ResourceTree::data(uint32_t offset, const std::string& path) const {
  if (!holds(offset, sizeof(pe::ResourceDataEntry)))
    return fail(path + ".OffsetToData: " + hex(offset) + ", a data entry outside the directory of " +
                hex(size()) + " bytes");
  return at<pe::ResourceDataEntry>(offset);
}

std::string ResourceName::text() const {
  if (!name.empty()) return "\"" + name + "\"";
  return std::to_string(id);
}

Result<ResourceName> ResourceTree::name(uint32_t raw, const std::string& path) const {
  ResourceName name;
  if (!(raw & kSubdirectory)) {
    name.id = raw & 0xFFFF;
    return name;
  }
  const uint32_t offset = raw & ~kSubdirectory;
  if (!holds(offset, 2))
    return fail(path + ".Name: " + hex(raw) + ", a name outside the directory of " + hex(size()) + " bytes");
  const uint16_t length = at<uint16_t>(offset);
  if (!holds(uint64_t{offset} + 2, uint64_t{length} * 2))
    return fail(path + ".Name: " + hex(raw) + ", a name of " + std::to_string(length) +
                " characters that runs past the directory");
  for (uint16_t i = 0; i < length; ++i) {
    const uint16_t c = at<uint16_t>(offset + 2 + 2 * i);
    name.name += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return name;
}

Result<void> walkResources(const ResourceTree& tree, const ResourceVisitor& visit) {
  return TreeWalk(tree, visit).run();
}

}  // namespace host
