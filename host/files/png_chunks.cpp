// PNG chunks (png_chunks.h).
#include "files/png_chunks.h"

#include <array>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace host {
namespace {

/// The CRC-32 of PNG (and zlib), polynomial 0xEDB88320.
uint32_t crc32(const unsigned char* data, size_t size, uint32_t crc = 0) {
  // Built once, on the first call, so that the loop below needs one lookup per byte. An entry is
  // what eight shifts leave of its index: 128 shifts down to 1 in seven steps, and the eighth
  // turns that into 0xEDB88320.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> entries{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  // Inverted here and again at the end, so an earlier result passed as `crc` carries on that
  // checksum over the next piece.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace

// The bytes are widened before shifting, since a byte from 0x80 up shifted by 24 would not fit a
// signed int. The bytes 00 00 00 0D give 13.
uint32_t bigEndian(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void appendBigEndian(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void appendBigEndian16(std::vector<unsigned char>& out, uint16_t value) {
  out.push_back(static_cast<unsigned char>(value >> 8));
  out.push_back(static_cast<unsigned char>(value));
}

void appendChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  appendBigEndian(out, static_cast<uint32_t>(data.size()));
  // Kept as an index, not a pointer, because the inserts below may move the buffer.
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  appendBigEndian(out, crc32(out.data() + typeAt, 4 + data.size()));
}

Result<EncodedPicture> encodeArea(const Frame& frame, const Rect& area) {
  std::vector<unsigned char> png;
  const auto collect = [](void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out.insert(out.end(), bytes, bytes + size);
  };
  const int stride = frame.width() * 4;
  // The stride stays the whole frame's, so the encoder steps over the pixels beside the area. In a
  // frame 100 wide, an area at left 10, top 2 starts at byte 2 * 400 + 40 = 840.
  const uint8_t* first = frame.bytes() + static_cast<size_t>(area.top) * stride + size_t{4} * area.left;
  if (area.empty() || !stbi_write_png_to_func(collect, &png, area.width, area.height, 4, first, stride))
    return fail("PNG encoding failed");
  EncodedPicture picture;
  for (size_t at = sizeof kPngSignature; at + 12 <= png.size();) {
    const uint32_t length = bigEndian(png.data() + at);
    // A chunk takes 12 bytes besides its data. The loop condition keeps this subtraction from
    // wrapping, and comparing this way avoids a sum that a huge length could overflow.
    if (length > png.size() - at - 12) return fail("PNG encoding failed");
    const unsigned char* type = png.data() + at + 4;
    const unsigned char* data = type + 4;
    if (std::memcmp(type, "IHDR", 4) == 0) picture.header.assign(data, data + length);
    if (std::memcmp(type, "IDAT", 4) == 0) picture.imageData.insert(picture.imageData.end(), data, data + length);
    at += 12 + size_t{length};
  }
  if (picture.header.size() != 13 || picture.imageData.empty()) return fail("PNG encoding failed");
  return picture;
}

}  // namespace host
