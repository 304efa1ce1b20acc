// The checked module image: a gauge module loaded by the operating system's loader, its headers,
// exports, records and resources checked, and the bounds by which the host checks every address
// that module code hands it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "gauge_abi.h"
#include "pe/resource_tree.h"
#include "pe/view.h"

/// The type behind <windows.h>'s HMODULE, named here without that header.
struct HINSTANCE__;

namespace host {

/// A module handle as the loader gives it (an HMODULE): the base of a loaded module.
using ModuleHandle = HINSTANCE__*;

/// The fixed part of a bitmap resource (a BITMAPINFOHEADER and what follows it).
struct BitmapInfo {
  uint32_t headerSize = 0;  // where the palette starts
  int32_t width = 0;
  int32_t height = 0;  // as stored: negative for a top-down bitmap
  uint16_t bitsPerPixel = 0;
  uint32_t compression = 0;
  uint32_t paletteEntries = 0;
};

/// U.S. English, the language of every resource of a gauge module.
constexpr uint16_t kResourceLanguage = 1033;

class HandMappedImage;

/// A loaded and validated gauge module, read-only once `load` returns: every record reachable
/// from Linkage has been checked against the image, and nothing a gauge run does changes this
/// object. (The module's own records are writable memory that runs write their fields into;
/// what one run learns, such as its mouse-area list, stays on the run.)
class Module {
 public:
  /// LoadLibraryA and validation; a failure's one line names the file, the record and the
  /// field, e.g. "bad.gau: NeedleElement[1].rowCount: 0 rows".
  static Result<std::unique_ptr<Module>> load(const std::string& path);
  /// The same checks on an image the host maps itself (pe/mapping.h): no loader and no
  /// module code runs, and handle() is nullptr. This is the module that inspect reads; it is
  /// read-only, so no GaugeRun may drive it.
  static Result<std::unique_ptr<Module>> map(const std::string& path);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  ModuleHandle handle() const { return handle_; }
  uintptr_t base() const { return base_; }
  /// The base the file asks for; dumps show module addresses as if the image lay there.
  uintptr_t preferredBase() const { return preferredBase_; }
  uint32_t imageSize() const { return imageSize_; }
  const std::string& path() const { return path_; }
  /// The file name without its folder: the name that errors and dumps carry.
  const std::string& fileName() const { return fileName_; }

  gauge::Linkage& linkage() { return *linkage_; }
  gauge::ImportTable& importTable() { return *importTable_; }
  gauge::GaugeHeader& gauge() { return *gauge_; }
  gauge::StaticImageElement& root() { return *root_; }

  /// Every element of the tree: the root first, then each element's children in list order
  /// (depth first). An element's index here is the number in its record name, "NeedleElement[1]".
  const std::vector<gauge::ElementHeader*>& elements() const { return elements_; }
  /// "StaticImageElement[0]", "NeedleElement[1]", ...; "element 0x..." for one not in the tree.
  std::string elementName(const gauge::ElementHeader* element) const;
  int elementIndex(const gauge::ElementHeader* element) const;  // -1 when not in the tree

  /// Every resource of the module, in directory order.
  const std::vector<ResourceEntry>& resources() const { return resources_; }
  /// The bytes of bitmap resource `id` (language 1033), found by walking the module's resource
  /// directory when `resources` is the module's own handle (the default); empty when there is none.
  std::vector<uint8_t> bitmap(uint32_t id, ModuleHandle resources = nullptr) const;
  /// The header of such bitmap bytes (the one reader of bitmap headers); fails when they hold
  /// no whole header. `paletteEntries` counts an absent palette size as the full palette.
  static Result<BitmapInfo> bitmapInfo(const std::vector<uint8_t>& bytes);

  /// Bounds of the loaded image. `readable` holds when [address, address + size) lies inside the
  /// image and in committed, readable memory; `executable` when it lies in an executable section.
  bool readable(uintptr_t address, size_t size) const;
  bool writable(uintptr_t address, size_t size) const;
  bool executable(uintptr_t address) const;
  /// Whether the word at `address` is one that the base relocations name, and so moves with
  /// the image wherever it lies.
  bool relocated(uintptr_t address) const;

  /// Checks a mouse-area list that a gauge hands over: its record count (ListEnd included) when
  /// sound, else the reason ("MouseArea[2].cursor: ..."). The list belongs to the gauge run
  /// that was handed it, not to the module.
  Result<size_t> checkMouseAreas(uintptr_t list) const;

 private:
  Module() = default;
  friend class ModuleLoader;

  ModuleHandle handle_ = nullptr;
  std::unique_ptr<HandMappedImage> mapped_;
  uintptr_t base_ = 0;
  uintptr_t preferredBase_ = 0;
  uint32_t imageSize_ = 0;
  std::string path_;
  std::string fileName_;
  gauge::Linkage* linkage_ = nullptr;
  gauge::ImportTable* importTable_ = nullptr;
  gauge::GaugeHeader* gauge_ = nullptr;
  gauge::StaticImageElement* root_ = nullptr;
  std::vector<gauge::ElementHeader*> elements_;
  std::vector<ResourceEntry> resources_;
  /// The RVAs of the words the base relocations name, in increasing order.
  std::vector<uint32_t> relocatedWords_;
  /// The image's headers, in its header pages; read once, when the module is read.
  PeView headers_;
};

}  // namespace host
