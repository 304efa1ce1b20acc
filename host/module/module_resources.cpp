// The module's resources: the directory listed by walking it in memory (bounds-checked at every
// step), and bitmap bytes found by walking it to the bitmap's number in U.S. English, the way
// FindResource would, so that a hand-mapped image (which no loader knows of) serves them too.
#include <cstring>
#include <span>

#include "module/image_checks.h"
#include "module/module_loader.h"

namespace host {
namespace {

constexpr int kMaxDepth = 3;  // type, name, language

/// The resource directory in memory, [root, root + size), already known to be readable; every
/// read of it is bounded by its size.
class ResourceTree {
 public:
  ResourceTree(uintptr_t root, uint32_t size) : root_(root), size_(size) {}

  bool holds(uint32_t offset, size_t size) const { return offset <= size_ && size <= size_ - offset; }

  /// The entries of the table at `offset`.
  Result<std::span<const pe::ResourceDirectoryEntry>> table(uint32_t offset) const {
    if (!holds(offset, sizeof(pe::ResourceDirectory)))
      return fail("resources: a directory lies outside the resource section");
    const auto& table = *reinterpret_cast<const pe::ResourceDirectory*>(root_ + offset);
    const uint32_t count = uint32_t{table.NumberOfNamedEntries} + table.NumberOfIdEntries;
    const uint32_t first = offset + sizeof(pe::ResourceDirectory);
    if (!holds(first, size_t{count} * sizeof(pe::ResourceDirectoryEntry)))
      return fail("resources: a directory's entries run past the resource section");
    return std::span(reinterpret_cast<const pe::ResourceDirectoryEntry*>(root_ + first), count);
  }

  /// The target of the first entry of the table at `offset` whose name is the number `key`.
  Result<uint32_t> target(uint32_t offset, uint32_t key) const {
    const auto entries = table(offset);
    if (!entries) return entries.failure();
    for (const pe::ResourceDirectoryEntry& entry : *entries)
      if (entry.Name == key) return entry.OffsetToData;
    return fail("resources: no entry " + std::to_string(key));
  }

  Result<pe::ResourceDataEntry> data(uint32_t offset) const {
    if (!holds(offset, sizeof(pe::ResourceDataEntry)))
      return fail("resources: a data entry lies outside the resource section");
    return *reinterpret_cast<const pe::ResourceDataEntry*>(root_ + offset);
  }

  /// A table entry's name: a number, or a counted UTF-16 string (written with '?' past ASCII).
  Result<ResourceName> name(uint32_t raw) const {
    ResourceName name;
    if (!(raw & pe::kResourceSubdirectory)) {
      name.id = raw & 0xFFFF;
      return name;
    }
    const uint32_t offset = raw & ~pe::kResourceSubdirectory;
    if (!holds(offset, 2)) return fail("resources: a name lies outside the resource directory");
    uint16_t length;
    std::memcpy(&length, reinterpret_cast<const void*>(root_ + offset), 2);
    if (!holds(offset + 2, size_t{length} * 2)) return fail("resources: a name runs past the resource directory");
    for (uint16_t i = 0; i < length; ++i) {
      uint16_t c;
      std::memcpy(&c, reinterpret_cast<const void*>(root_ + offset + 2 + 2 * i), 2);
      name.name += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return name;
  }

 private:
  uintptr_t root_;
  uint32_t size_;
};

/// Lists every resource: type, name and language tables in turn, down to the data entries.
struct DirectoryWalk {
  const Module& module;
  const ResourceTree& tree;
  std::vector<ResourceEntry>& out;

  Result<void> walk(uint32_t offset, int depth, const ResourceEntry& entry) {
    const auto entries = tree.table(offset);
    if (!entries) return entries.failure();
    for (const pe::ResourceDirectoryEntry& e : *entries) {
      ResourceEntry next = entry;
      if (depth == 0 || depth == 1) {
        const Result<ResourceName> name = tree.name(e.Name);
        if (!name) return name.failure();
        (depth == 0 ? next.type : next.id) = *name;
      }
      if (depth == 2) next.language = static_cast<uint16_t>(e.Name & 0xFFFF);
      const uint32_t target = e.OffsetToData;
      if (target & pe::kResourceSubdirectory) {
        if (depth + 1 >= kMaxDepth) return fail("resources: the directory is nested too deep");
        if (auto r = walk(target & ~pe::kResourceSubdirectory, depth + 1, next); !r) return r;
        continue;
      }
      const auto data = tree.data(target);
      if (!data) return data.failure();
      if (!module.readable(module.base() + data->OffsetToData, data->Size))
        return fail("resources: the data of resource " + next.type.text() + "/" + next.id.text() +
                    " runs past the end of the image");
      next.size = data->Size;
      out.push_back(next);
    }
    return success();
  }
};

}  // namespace

Result<void> ModuleLoader::listResources(Module& module) {
  const pe::DataDirectoryEntry entry = module.headers_.directory(pe::kResourceDirectory);
  if (entry.VirtualAddress == 0 || entry.Size == 0) return success();
  const uintptr_t root = module.base() + entry.VirtualAddress;
  if (auto r = ImageChecks(module).record(root, entry.Size, "resources", "resource directory"); !r)
    return r;
  const ResourceTree tree(root, entry.Size);
  return DirectoryWalk{module, tree, module.resources_}.walk(0, 0, {});
}

std::vector<uint8_t> Module::bitmap(uint32_t id, ModuleHandle resources) const {
  if (resources == nullptr) resources = handle_;
  if (resources != handle_) return {};
  const pe::DataDirectoryEntry entry = headers_.directory(pe::kResourceDirectory);
  const uintptr_t root = base() + entry.VirtualAddress;
  if (entry.VirtualAddress == 0 || !readable(root, entry.Size)) return {};
  const ResourceTree tree(root, entry.Size);
  constexpr uint32_t subdirectory = pe::kResourceSubdirectory;
  const auto names = tree.target(0, pe::kBitmapResourceType);
  if (!names || !(*names & subdirectory)) return {};
  const auto languages = tree.target(*names & ~subdirectory, id);
  if (!languages || !(*languages & subdirectory)) return {};
  const auto data = tree.target(*languages & ~subdirectory, kResourceLanguage);
  if (!data || (*data & subdirectory)) return {};
  const auto found = tree.data(*data);
  if (!found || !readable(base() + found->OffsetToData, found->Size)) return {};
  const auto* first = reinterpret_cast<const uint8_t*>(base() + found->OffsetToData);
  return std::vector<uint8_t>(first, first + found->Size);
}

// Takes bytes that start at the info header, as a bitmap resource does, with no file header before
// it.
Result<BitmapInfo> Module::bitmapInfo(const std::vector<uint8_t>& bytes) {
  pe::BitmapInfoHeader header{};
  if (bytes.size() < sizeof header) return fail("not a bitmap: no whole header");
  std::memcpy(&header, bytes.data(), sizeof header);
  // A longer header is accepted as long as the bytes hold all of it. headerSize keeps its true
  // length, because what follows the header starts there.
  if (header.biSize < sizeof header || header.biSize > bytes.size())
    return fail("not a bitmap: no whole header");
  BitmapInfo info;
  info.headerSize = header.biSize;
  info.width = header.biWidth;
  info.height = header.biHeight;
  info.bitsPerPixel = header.biBitCount;
  info.compression = header.biCompression;
  info.paletteEntries = header.biClrUsed;
  // For indexed formats a zero biClrUsed means a full palette: 16 entries at 4 bits and 256 at 8.
  // Above 8 bits the count stays 0.
  if (info.paletteEntries == 0 && header.biBitCount <= 8) info.paletteEntries = 1u << header.biBitCount;
  return info;
}

std::string ResourceName::text() const {
  // The quotes keep a resource named "5" apart from the one numbered 5.
  if (!name.empty()) return "\"" + name + "\"";
  return std::to_string(id);
}

}  // namespace host
