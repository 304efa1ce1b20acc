// The file check's bounded reads.
#include "pe/file_reader.h"

#include <algorithm>
#include <cstdio>

namespace host {
namespace {

// A string a loader follows to its end stops here: far beyond any name a module holds.
constexpr uint32_t kMaxStringLength = 4096;

}  // namespace

std::string fileHex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

const PeSection* FileReader::sectionOf(uint64_t rva, uint64_t size) const {
  for (const PeSection& s : file_.sections())
    if (rva >= s.rva && rva < s.memoryEnd()) return rva + size <= s.memoryEnd() ? &s : nullptr;
  return nullptr;
}

std::string FileReader::shortName(const PeSection& section) {
  std::string name;
  for (char c : section.name) name += (c > ' ' && c < 0x7F) ? c : '?';
  return name;
}

std::string FileReader::sectionName(const PeSection& section) {
  return "SectionHeader[" + std::to_string(section.index) + "] (" + shortName(section) + ")";
}

Result<size_t> FileReader::fileBytes(uint64_t rva, uint64_t size, const std::string& field) const {
  const pe::OptionalHeader32& o = optional();
  if (rva >= o.SizeOfImage) return fail(field + ": " + fileHex(rva) + " outside the image");
  if (rva + size > o.SizeOfImage)
    return fail(field + ": " + fileHex(rva) + " + " + fileHex(size) +
                " runs past the end of the image " + fileHex(o.SizeOfImage));
  if (rva + size <= o.SizeOfHeaders) return static_cast<size_t>(rva);
  const PeSection* s = sectionOf(rva, size);
  if (!s || rva + size > s->fileEnd())
    return fail(field + ": " + fileHex(rva) + " + " + fileHex(size) +
                " is not in the bytes of one section");
  return static_cast<size_t>(s->rawPointer + (rva - s->rva));
}

Result<void> FileReader::string(uint64_t rva, const std::string& field) const {
  const Result<size_t> offset = fileBytes(rva, 1, field);
  if (!offset) return offset.failure();
  // The string's bytes run on to the end of the headers or of its section's file bytes.
  const PeSection* s = rva < optional().SizeOfHeaders ? nullptr : sectionOf(rva);
  const uint64_t end = s ? s->fileEnd() : optional().SizeOfHeaders;
  const size_t room = static_cast<size_t>(std::min<uint64_t>(end - rva, kMaxStringLength));
  if (std::memchr(bytes_.data() + *offset, 0, room)) return success();
  return fail(field + ": the string at " + fileHex(rva) +
              (room == kMaxStringLength
                   ? " has no end within " + std::to_string(kMaxStringLength) + " bytes"
                   : " runs past the bytes of its section"));
}

Result<uint32_t> FileReader::rvaOf(uint64_t va, uint32_t size, const std::string& field) const {
  const uint64_t base = optional().ImageBase, end = base + optional().SizeOfImage;
  if (va < base || va >= end || va + size > end)
    return fail(field + ": " + fileHex(va) + " outside the image " + fileHex(base) + ".." +
                fileHex(end));
  return static_cast<uint32_t>(va - base);
}

Result<void> FileReader::code(uint64_t va, const std::string& field) const {
  const Result<uint32_t> rva = rvaOf(va, 1, field);
  if (!rva) return rva.failure();
  const PeSection* s = sectionOf(*rva);
  if (!s || !s->executable()) return fail(field + ": " + fileHex(va) + " is not in the code");
  return success();
}

Result<void> FileReader::writableWord(uint64_t va, const std::string& field,
                                      const char* writer) const {
  const Result<uint32_t> rva = rvaOf(va, 4, field);
  if (!rva) return rva.failure();
  const PeSection* s = sectionOf(*rva, 4);
  if (!s || !s->writable())
    return fail(field + ": " + fileHex(va) + " lies in read-only memory, but " + writer +
                " writes there");
  return success();
}

}  // namespace host
