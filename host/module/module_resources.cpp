// The module's resources: the directory listed by walking it in memory (bounds-checked at every
// step), and bitmap bytes found by walking it to the bitmap's number in U.S. English, the way
// FindResource would, so that a hand-mapped image (which no loader knows of) serves them too.
#include <cstring>

#include "module/module_loader.h"

namespace host {
namespace {

constexpr int kMaxDepth = 3;  // type, name, language

struct DirectoryWalk {
  const Module& module;
  const ImageChecks& check;
  uintptr_t root;  // start of the resource directory
  uint32_t rootSize;
  std::vector<ResourceEntry>& out;

  bool inDirectory(uint32_t offset, size_t size) const {
    return offset <= rootSize && size <= rootSize - offset && module.readable(root + offset, size);
  }

  ResourceName nameOf(uint32_t raw) const {
    ResourceName name;
    if (!(raw & 0x80000000u)) {
      name.id = raw & 0xFFFF;
      return name;
    }
    const uint32_t offset = raw & 0x7FFFFFFFu;
    if (!inDirectory(offset, 2)) fail("resources: a name lies outside the resource directory");
    const uint16_t length = *reinterpret_cast<const uint16_t*>(root + offset);
    if (!inDirectory(offset + 2, size_t{length} * 2))
      fail("resources: a name runs past the resource directory");
    const auto* chars = reinterpret_cast<const uint16_t*>(root + offset + 2);
    for (uint16_t i = 0; i < length; ++i)
      name.name += chars[i] < 0x80 ? static_cast<char>(chars[i]) : '?';
    return name;
  }

  void walk(uint32_t offset, int depth, ResourceEntry entry) {
    if (!inDirectory(offset, sizeof(IMAGE_RESOURCE_DIRECTORY)))
      fail("resources: a directory lies outside the resource section");
    const auto& dir = *reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(root + offset);
    const uint32_t count = uint32_t{dir.NumberOfNamedEntries} + dir.NumberOfIdEntries;
    const uint32_t first = offset + sizeof(IMAGE_RESOURCE_DIRECTORY);
    if (!inDirectory(first, size_t{count} * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY)))
      fail("resources: a directory's entries run past the resource section");
    const auto* entries = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(root + first);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t name = entries[i].Name;
      const uint32_t target = entries[i].OffsetToData;
      ResourceEntry next = entry;
      if (depth == 0) next.type = nameOf(name);
      if (depth == 1) next.id = nameOf(name);
      if (depth == 2) next.language = static_cast<uint16_t>(name & 0xFFFF);
      if (target & 0x80000000u) {
        if (depth + 1 >= kMaxDepth) fail("resources: the directory is nested too deep");
        walk(target & 0x7FFFFFFFu, depth + 1, next);
        continue;
      }
      if (!inDirectory(target, sizeof(IMAGE_RESOURCE_DATA_ENTRY)))
        fail("resources: a data entry lies outside the resource section");
      const auto& data = *reinterpret_cast<const IMAGE_RESOURCE_DATA_ENTRY*>(root + target);
      if (!module.readable(module.base() + data.OffsetToData, data.Size))
        fail("resources: the data of resource " + next.type.text() + "/" + next.id.text() +
             " runs past the end of the image");
      next.size = data.Size;
      out.push_back(next);
    }
  }
};

}  // namespace

void ModuleLoader::listResources(Module& module) {
  const uintptr_t base = module.base();
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_RESOURCE) return;
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
  if (entry.VirtualAddress == 0 || entry.Size == 0) return;
  const ImageChecks check(module);
  check.record(base + entry.VirtualAddress, entry.Size, "resources", "resource directory");
  DirectoryWalk{module, check, base + entry.VirtualAddress, entry.Size, module.resources_}
      .walk(0, 0, {});
}

std::vector<uint8_t> Module::bitmap(uint32_t id, HMODULE resources) const {
  if (resources == nullptr) resources = handle_;
  if (resources != handle_) return {};
  const uintptr_t base = this->base();
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_RESOURCE) return {};
  const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
  const uintptr_t root = base + entry.VirtualAddress;
  if (entry.VirtualAddress == 0 || !readable(root, entry.Size)) return {};
  auto inDirectory = [&](uint32_t offset, size_t size) {
    return offset <= entry.Size && size <= entry.Size - offset;
  };
  // Type, name and language in turn, each matched by number: the directory's target at `key`.
  auto find = [&](uint32_t directory, uint32_t key, uint32_t& target) {
    if (!inDirectory(directory, sizeof(IMAGE_RESOURCE_DIRECTORY))) return false;
    const auto& dir = *reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(root + directory);
    const uint32_t count = uint32_t{dir.NumberOfNamedEntries} + dir.NumberOfIdEntries;
    const uint32_t first = directory + sizeof(IMAGE_RESOURCE_DIRECTORY);
    if (!inDirectory(first, size_t{count} * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY))) return false;
    const auto* entries = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(root + first);
    for (uint32_t i = 0; i < count; ++i)
      if (entries[i].Name == key) {
        target = entries[i].OffsetToData;
        return true;
      }
    return false;
  };
  uint32_t names = 0, languages = 0, data = 0;
  const uint32_t subdirectory = 0x80000000u;
  if (!find(0, 2, names) || !(names & subdirectory)) return {};  // type 2: bitmaps
  if (!find(names & ~subdirectory, id, languages) || !(languages & subdirectory)) return {};
  if (!find(languages & ~subdirectory, kResourceLanguage, data) || (data & subdirectory)) return {};
  if (!inDirectory(data, sizeof(IMAGE_RESOURCE_DATA_ENTRY))) return {};
  const auto& found = *reinterpret_cast<const IMAGE_RESOURCE_DATA_ENTRY*>(root + data);
  if (!readable(base + found.OffsetToData, found.Size)) return {};
  const auto* first = reinterpret_cast<const uint8_t*>(base + found.OffsetToData);
  return std::vector<uint8_t>(first, first + found.Size);
}

bool Module::bitmapInfo(const std::vector<uint8_t>& bytes, BitmapInfo& info) {
  BITMAPINFOHEADER header{};
  if (bytes.size() < sizeof header) return false;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.biSize < sizeof header || header.biSize > bytes.size()) return false;
  info.headerSize = header.biSize;
  info.width = header.biWidth;
  info.height = header.biHeight;
  info.bitsPerPixel = header.biBitCount;
  info.compression = header.biCompression;
  info.paletteEntries = header.biClrUsed;
  if (info.paletteEntries == 0 && header.biBitCount <= 8) info.paletteEntries = 1u << header.biBitCount;
  return true;
}

std::string ResourceName::text() const {
  if (!name.empty()) return "\"" + name + "\"";
  return std::to_string(id);
}

}  // namespace host
