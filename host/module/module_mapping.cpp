// The host's own mapper. It trusts the layout that checkModuleFile has already bounded: every
// section and every relocated word lies inside both the file and the image.
#include "module/module_mapping.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace host {

std::unique_ptr<HandMappedImage> HandMappedImage::map(const std::vector<uint8_t>& file,
                                                      std::string& error) {
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, file.data(), sizeof dos);
  IMAGE_FILE_HEADER header;
  std::memcpy(&header, file.data() + dos.e_lfanew + 4, sizeof header);
  const size_t optionalAt = dos.e_lfanew + 4 + sizeof header;
  IMAGE_OPTIONAL_HEADER32 optional{};
  std::memcpy(&optional, file.data() + optionalAt, header.SizeOfOptionalHeader);

  std::unique_ptr<HandMappedImage> image(new HandMappedImage);
  image->preferredBase_ = optional.ImageBase;
  image->size_ = optional.SizeOfImage;
  void* at = VirtualAlloc(reinterpret_cast<void*>(uintptr_t{optional.ImageBase}), optional.SizeOfImage,
                          MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!at) at = VirtualAlloc(nullptr, optional.SizeOfImage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!at) {
    error = "cannot map the image: no " + std::to_string(optional.SizeOfImage) + " bytes of memory";
    return nullptr;
  }
  image->base_ = reinterpret_cast<uintptr_t>(at);
  auto* memory = static_cast<uint8_t*>(at);

  std::memcpy(memory, file.data(), optional.SizeOfHeaders);
  const size_t tableAt = optionalAt + header.SizeOfOptionalHeader;
  for (size_t i = 0; i < header.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER s;
    std::memcpy(&s, file.data() + tableAt + i * sizeof s, sizeof s);
    const uint32_t virtualSize = s.Misc.VirtualSize ? s.Misc.VirtualSize : s.SizeOfRawData;
    std::memcpy(memory + s.VirtualAddress, file.data() + s.PointerToRawData,
                std::min<uint32_t>(s.SizeOfRawData, virtualSize));
  }

  const uint32_t delta = static_cast<uint32_t>(image->base_ - image->preferredBase_);
  const IMAGE_DATA_DIRECTORY relocations = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
  for (uint32_t offset = 0; delta != 0 && offset < relocations.Size;) {
    IMAGE_BASE_RELOCATION block;
    std::memcpy(&block, memory + relocations.VirtualAddress + offset, sizeof block);
    const uint8_t* entries = memory + relocations.VirtualAddress + offset + sizeof block;
    for (uint32_t e = 0; e < (block.SizeOfBlock - sizeof block) / 2; ++e) {
      uint16_t entry;
      std::memcpy(&entry, entries + e * 2, 2);
      if (entry >> 12 != IMAGE_REL_BASED_HIGHLOW) continue;
      uint8_t* word = memory + block.VirtualAddress + (entry & 0xFFF);
      uint32_t value;
      std::memcpy(&value, word, 4);
      value += delta;
      std::memcpy(word, &value, 4);
    }
    offset += block.SizeOfBlock;
  }

  DWORD old = 0;
  VirtualProtect(at, optional.SizeOfImage, PAGE_READONLY, &old);
  return image;
}

HandMappedImage::~HandMappedImage() {
  if (base_) VirtualFree(reinterpret_cast<void*>(base_), 0, MEM_RELEASE);
}

}  // namespace host
