// The chunks of a PNG file, for the animated PNG writer and reader: each is a big-endian
// length, a four-letter type, the data and a CRC-32 over type and data. The pixels themselves
// are stb_image_write's: a part of a frame encoded as a PNG of its own, of which the header's
// data and the compressed image data are taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/result.h"
#include "drawing/frame.h"

namespace host {

/// The eight bytes every PNG file starts with.
inline constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t bigEndian(const unsigned char* p);
void appendBigEndian(std::vector<unsigned char>& out, uint32_t value);
void appendBigEndian16(std::vector<unsigned char>& out, uint16_t value);

/// Appends one chunk of `type` ("IHDR") with `data`.
void appendChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data);

/// A part of a frame encoded as PNG: its header's data (IHDR) and its compressed image data
/// (every IDAT's data, in order).
struct EncodedPicture {
  std::vector<unsigned char> header;
  std::vector<unsigned char> imageData;
};

/// Encodes `area` (inside the frame) of `frame` as 8-bit RGBA; fails with "PNG encoding failed".
Result<EncodedPicture> encodeArea(const Frame& frame, const Rect& area);

}  // namespace host
