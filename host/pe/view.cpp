// Locating the headers: the DOS header, the PE signature at e_lfanew, the file header, the
// optional header and the section table, each only when the bytes hold the one before it.
#include "pe/view.h"

#include <algorithm>
#include <cstring>

namespace host {

PeView::PeView(std::span<const uint8_t> bytes) : bytes_(bytes) {
  locateHeaders();
  if (holds(PeExtent::SectionTable)) readSections();
}

template <typename T>
T PeView::copyAt(uint64_t offset, uint64_t available) const {
  T value{};
  if (offset < bytes_.size()) {
    const uint64_t size = std::min<uint64_t>({sizeof(T), available, bytes_.size() - offset});
    std::memcpy(&value, bytes_.data() + offset, static_cast<size_t>(size));
  }
  return value;
}

void PeView::locateHeaders() {
  if (!inBytes(0, sizeof dos_)) return;
  dos_ = copyAt<pe::DosHeader>(0, sizeof dos_);
  extent_ = PeExtent::DosHeader;

  const uint64_t signatureAt = dos_.e_lfanew;
  if (!inBytes(signatureAt, sizeof signature_)) return;
  signature_ = copyAt<uint32_t>(signatureAt, sizeof signature_);
  extent_ = PeExtent::Signature;

  const uint64_t fileAt = signatureAt + sizeof signature_;
  const uint64_t optionalAt = fileAt + sizeof file_;
  if (!inBytes(fileAt, sizeof file_ + sizeof magic_)) return;
  file_ = copyAt<pe::FileHeader>(fileAt, sizeof file_);
  magic_ = copyAt<uint16_t>(optionalAt, sizeof magic_);
  optional_ = copyAt<pe::OptionalHeader32>(optionalAt, file_.SizeOfOptionalHeader);
  tableOffset_ = optionalAt + file_.SizeOfOptionalHeader;
  extent_ = PeExtent::FileHeader;

  if (!inBytes(optionalAt, file_.SizeOfOptionalHeader)) return;
  extent_ = PeExtent::OptionalHeader;

  if (!inBytes(tableOffset_, sectionTableEnd() - tableOffset_)) return;
  extent_ = PeExtent::SectionTable;
}

void PeView::readSections() {
  for (uint32_t i = 0; i < file_.NumberOfSections; ++i) {
    const auto header = copyAt<pe::SectionHeader>(tableOffset_ + uint64_t{i} * sizeof(pe::SectionHeader),
                                                  sizeof(pe::SectionHeader));
    const auto* name = reinterpret_cast<const char*>(header.Name);
    sections_.push_back({
        .index = i,
        .name = std::string(name, strnlen(name, sizeof header.Name)),
        .rva = header.VirtualAddress,
        .memorySize = pe::memorySize(header),
        .rawSize = header.SizeOfRawData,
        .rawPointer = header.PointerToRawData,
        .characteristics = header.Characteristics,
    });
  }
}

uint64_t PeView::sectionTableEnd() const {
  return tableOffset_ + uint64_t{file_.NumberOfSections} * sizeof(pe::SectionHeader);
}

pe::DataDirectoryEntry PeView::directory(uint32_t index) const {
  if (index >= optional_.NumberOfRvaAndSizes || index >= pe::kDirectoryCount) return {};
  return optional_.DataDirectory[index];
}

}  // namespace host
