// The module's resources: the directory listed by walking it in memory (resource_tree.h), and
// bitmap bytes found by walking it to the bitmap's number in U.S. English, the way
// FindResource would, so that a hand-mapped image (which no loader knows of) serves them too.
#include <cstring>
#include <span>

#include "module/image_checks.h"
#include "module/loader.h"
#include "pe/resource_tree.h"

namespace host {
namespace {

/// The resource directory of a mapped image, already known to be readable.
ResourceTree treeAt(uintptr_t root, uint32_t size) {
  return ResourceTree({reinterpret_cast<const uint8_t*>(root), size});
}

}  // namespace

// Appends one entry to resources_ for each resource the walk hands to the visitor. An image
// without a resource directory succeeds and adds nothing.
Result<void> ModuleLoader::listResources(Module& module) {
  const pe::DataDirectoryEntry entry = module.headers_.directory(pe::kResourceDirectory);
  if (entry.VirtualAddress == 0 || entry.Size == 0) return success();
  const uintptr_t root = module.base() + entry.VirtualAddress;
  // The whole directory has to pass this check before treeAt wraps it, because treeAt makes a view
  // from the bare address and size.
  if (auto r = ImageChecks(module).record(root, entry.Size, "resources", "resource directory"); !r)
    return r;
  const ResourceVisitor list = [&module](const ResourceEntry& resource, const pe::ResourceDataEntry& data,
                                         const std::string&) -> Result<void> {
    if (!module.readable(module.base() + data.OffsetToData, data.Size))
      return fail("resources: the data of resource " + resource.type.text() + "/" + resource.id.text() +
                  " runs past the end of the image");
    // The visitor gets the entry as const, and the byte count stands in the data entry, so a copy
    // takes the size before it is stored.
    ResourceEntry listed = resource;
    listed.size = data.Size;
    module.resources_.push_back(listed);
    return success();
  };
  return walkResources(treeAt(root, entry.Size), list);
}

std::vector<uint8_t> Module::bitmap(uint32_t id, ModuleHandle resources) const {
  // A null handle means this module itself; any other module's handle yields no bytes.
  if (resources == nullptr) resources = handle_;
  if (resources != handle_) return {};
  const pe::DataDirectoryEntry entry = headers_.directory(pe::kResourceDirectory);
  const uintptr_t root = base() + entry.VirtualAddress;
  if (entry.VirtualAddress == 0 || !readable(root, entry.Size)) return {};
  const ResourceTree tree = treeAt(root, entry.Size);
  constexpr uint32_t subdirectory = pe::kResourceSubdirectory;
  // The walk goes down three levels: type, id, language. A target with the subdirectory bit set
  // leads to a further table, and the bit is masked off to get that table's offset. The first two
  // levels must have it, the last must not. Any miss returns an empty vector.
  const auto names = tree.target(0, pe::kBitmapResourceType);
  if (!names || !(*names & subdirectory)) return {};
  const auto languages = tree.target(*names & ~subdirectory, id);
  if (!languages || !(*languages & subdirectory)) return {};
  const auto data = tree.target(*languages & ~subdirectory, kResourceLanguage);
  if (!data || (*data & subdirectory)) return {};
  const auto found = tree.data(*data, "ResourceDirectory");
  if (!found || !readable(base() + found->OffsetToData, found->Size)) return {};
  // OffsetToData counts from the image base, not from the directory's root as the table offsets
  // do.
  const auto* first = reinterpret_cast<const uint8_t*>(base() + found->OffsetToData);
  return std::vector<uint8_t>(first, first + found->Size);
}

Result<BitmapInfo> Module::bitmapInfo(const std::vector<uint8_t>& bytes) {
  pe::BitmapInfoHeader header{};
  if (bytes.size() < sizeof header) return fail("not a bitmap: no whole header");
  // Copied out because the byte vector promises no alignment for the header struct.
  std::memcpy(&header, bytes.data(), sizeof header);
  // biSize may exceed the struct, as longer header versions do, but must fit in the bytes given.
  if (header.biSize < sizeof header || header.biSize > bytes.size())
    return fail("not a bitmap: no whole header");
  BitmapInfo info;
  info.headerSize = header.biSize;
  info.width = header.biWidth;
  info.height = header.biHeight;
  info.bitsPerPixel = header.biBitCount;
  info.compression = header.biCompression;
  info.paletteEntries = header.biClrUsed;
  // A zero biClrUsed stands for the full palette of the depth: 4 bits give 1u << 4 = 16 entries, 8
  // bits give 256. Above 8 bits, zero stays zero.
  if (info.paletteEntries == 0 && header.biBitCount <= 8) info.paletteEntries = 1u << header.biBitCount;
  return info;
}

}  // namespace host
