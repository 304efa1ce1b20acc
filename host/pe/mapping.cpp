// The host's own mapper. checkPeFile has already bounded the layout, but the mapper does
// not lean on that: every copy is bounded by the file and the image, and the relocation data
// is read once, from the file's bytes before any word is relocated, each block bounded by the
// directory and each word by the page the block names and by the image. A word inside the
// relocation data itself is refused, so that no block can change the blocks after it.
#include "pe/mapping.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "pe/file_reader.h"

namespace host {
namespace {

std::string hex(uint64_t value) { return fileHex(value); }

bool inside(uint64_t offset, uint64_t size, uint64_t whole) { return offset <= whole && size <= whole - offset; }

}  // namespace

Result<std::unique_ptr<HandMappedImage>> HandMappedImage::map(const PeView& file, uint32_t maxImageSize) {
  const pe::OptionalHeader32& optional = file.optionalHeader();
  if (optional.SizeOfImage == 0 || optional.SizeOfImage > maxImageSize)
    return fail("OptionalHeader.SizeOfImage: " + hex(optional.SizeOfImage) + ", expected 1 to " +
                hex(maxImageSize) + " bytes");
  std::unique_ptr<HandMappedImage> image(new HandMappedImage);
  image->preferredBase_ = optional.ImageBase;
  image->size_ = optional.SizeOfImage;
  void* at = VirtualAlloc(reinterpret_cast<void*>(uintptr_t{optional.ImageBase}), optional.SizeOfImage,
                          MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!at) at = VirtualAlloc(nullptr, optional.SizeOfImage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!at)
    return fail("cannot map the image: no " + std::to_string(optional.SizeOfImage) + " bytes of memory");
  image->base_ = reinterpret_cast<uintptr_t>(at);
  if (auto r = image->copyFile(file); !r) return r.failure();
  if (auto r = image->relocate(file); !r) return r.failure();
  DWORD old = 0;
  VirtualProtect(at, optional.SizeOfImage, PAGE_READONLY, &old);
  return image;
}

Result<void> HandMappedImage::copyFile(const PeView& file) {
  auto* memory = reinterpret_cast<uint8_t*>(base_);
  const std::span<const uint8_t> bytes = file.bytes();
  const uint32_t headers = file.optionalHeader().SizeOfHeaders;
  if (!inside(0, headers, size_) || !inside(0, headers, bytes.size()))
    return fail("OptionalHeader.SizeOfHeaders: " + hex(headers) + ", past the image or the file");
  std::memcpy(memory, bytes.data(), headers);
  for (const PeSection& s : file.sections()) {
    const uint32_t mapped = s.mappedFileSize();
    if (!inside(s.rva, mapped, size_) || !inside(s.rawPointer, mapped, bytes.size()))
      return fail(FileReader::sectionName(s) + ": its bytes lie past the image or the file");
    std::memcpy(memory + s.rva, bytes.data() + s.rawPointer, mapped);
  }
  return success();
}

Result<void> HandMappedImage::relocate(const PeView& file) {
  const uint32_t delta = static_cast<uint32_t>(base_ - preferredBase_);
  const pe::DataDirectoryEntry directory = file.directory(pe::kBaseRelocationDirectory);
  if (delta == 0 || directory.Size == 0) return success();
  if (!inside(directory.VirtualAddress, directory.Size, size_))
    return fail("BaseRelocationDirectory.Size: " + hex(directory.Size) + " runs past the end of the image");
  // The blocks as the file holds them, before any word of the image changes.
  const auto* memory = reinterpret_cast<const uint8_t*>(base_);
  const std::vector<uint8_t> blocks(memory + directory.VirtualAddress,
                                    memory + directory.VirtualAddress + directory.Size);
  for (uint32_t offset = 0, b = 0; offset < blocks.size(); ++b) {
    const std::string name = "BaseRelocation[" + std::to_string(b) + "]";
    pe::BaseRelocation block;
    if (!inside(offset, sizeof block, blocks.size()))
      return fail(name + ": too few bytes left in the directory for a block header");
    std::memcpy(&block, blocks.data() + offset, sizeof block);
    if (block.SizeOfBlock < sizeof block || !inside(offset, block.SizeOfBlock, blocks.size()))
      return fail(name + ".SizeOfBlock: " + hex(block.SizeOfBlock) + ", past the directory");
    if (!inside(block.VirtualAddress, pe::kPageSize, size_))
      return fail(name + ".VirtualAddress: " + hex(block.VirtualAddress) + " outside the image");
    const uint8_t* entries = blocks.data() + offset + sizeof block;
    if (auto r = relocateBlock(block, entries, directory, delta, name); !r) return r;
    offset += block.SizeOfBlock;
  }
  return success();
}

Result<void> HandMappedImage::relocateBlock(const pe::BaseRelocation& block, const uint8_t* entries,
                                            const pe::DataDirectoryEntry& directory, uint32_t delta,
                                            const std::string& name) {
  auto* memory = reinterpret_cast<uint8_t*>(base_);
  const uint64_t directoryEnd = uint64_t{directory.VirtualAddress} + directory.Size;
  for (uint32_t e = 0; e < (block.SizeOfBlock - sizeof block) / 2; ++e) {
    uint16_t entry;
    std::memcpy(&entry, entries + e * 2, 2);
    if (entry >> 12 != pe::kRelocationHighLow) continue;
    const uint64_t target = uint64_t{block.VirtualAddress} + (entry & 0xFFF);
    const std::string field = name + ".entry[" + std::to_string(e) + "]";
    if ((entry & 0xFFFu) + 4 > pe::kPageSize || !inside(target, 4, size_))
      return fail(field + ": the word at " + hex(target) + " runs past the page or the image");
    if (target < directoryEnd && target + 4 > directory.VirtualAddress)
      return fail(field + ": the word at " + hex(target) + " lies in the relocation data itself");
    uint32_t value;
    std::memcpy(&value, memory + target, 4);
    value += delta;
    std::memcpy(memory + target, &value, 4);
  }
  return success();
}

HandMappedImage::~HandMappedImage() {
  if (base_) VirtualFree(reinterpret_cast<void*>(base_), 0, MEM_RELEASE);
}

}  // namespace host
