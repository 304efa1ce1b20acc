// The host's own mapper. It trusts the layout that checkModuleFile has already bounded: every
// section and every relocated word lies inside both the file and the image.
#include "module/module_mapping.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>

namespace host {

Result<std::unique_ptr<HandMappedImage>> HandMappedImage::map(const PeView& file) {
  const pe::OptionalHeader32& optional = file.optionalHeader();
  std::unique_ptr<HandMappedImage> image(new HandMappedImage);
  image->preferredBase_ = optional.ImageBase;
  image->size_ = optional.SizeOfImage;
  void* at = VirtualAlloc(reinterpret_cast<void*>(uintptr_t{optional.ImageBase}), optional.SizeOfImage,
                          MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!at) at = VirtualAlloc(nullptr, optional.SizeOfImage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!at)
    return fail("cannot map the image: no " + std::to_string(optional.SizeOfImage) + " bytes of memory");
  image->base_ = reinterpret_cast<uintptr_t>(at);
  image->copyFile(file);
  image->relocate(file);
  DWORD old = 0;
  VirtualProtect(at, optional.SizeOfImage, PAGE_READONLY, &old);
  return image;
}

void HandMappedImage::copyFile(const PeView& file) {
  auto* memory = reinterpret_cast<uint8_t*>(base_);
  const uint8_t* bytes = file.bytes().data();
  std::memcpy(memory, bytes, file.optionalHeader().SizeOfHeaders);
  for (const PeSection& s : file.sections())
    std::memcpy(memory + s.rva, bytes + s.rawPointer, s.fileSize());
}

void HandMappedImage::relocate(const PeView& file) {
  auto* memory = reinterpret_cast<uint8_t*>(base_);
  const uint32_t delta = static_cast<uint32_t>(base_ - preferredBase_);
  const pe::DataDirectoryEntry relocations = file.directory(pe::kBaseRelocationDirectory);
  for (uint32_t offset = 0; delta != 0 && offset < relocations.Size;) {
    pe::BaseRelocation block;
    std::memcpy(&block, memory + relocations.VirtualAddress + offset, sizeof block);
    const uint8_t* entries = memory + relocations.VirtualAddress + offset + sizeof block;
    for (uint32_t e = 0; e < (block.SizeOfBlock - sizeof block) / 2; ++e) {
      uint16_t entry;
      std::memcpy(&entry, entries + e * 2, 2);
      if (entry >> 12 != pe::kRelocationHighLow) continue;
      uint8_t* word = memory + block.VirtualAddress + (entry & 0xFFF);
      uint32_t value;
      std::memcpy(&value, word, 4);
      value += delta;
      std::memcpy(word, &value, 4);
    }
    offset += block.SizeOfBlock;
  }
}

HandMappedImage::~HandMappedImage() {
  // MEM_RELEASE requires a size of 0 and frees the whole reservation. base_ is still 0 when the
  // allocation itself failed.
  if (base_) VirtualFree(reinterpret_cast<void*>(base_), 0, MEM_RELEASE);
}

}  // namespace host
