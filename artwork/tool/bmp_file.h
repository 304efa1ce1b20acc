// Windows device-independent bitmap files, 8 bits per pixel with a 256-entry palette,
// uncompressed and stored bottom-up: the form the host loads as a bitmap resource.
#pragma once

#include "indexed_bitmap.h"

#include <filesystem>

namespace artwork {

/// Writes the file: BITMAPFILEHEADER (14 bytes), BITMAPINFOHEADER (40 bytes) with 256 colours
/// used and zero resolution, 256 RGBQUADs, then the rows from the bottom up, each padded to a
/// multiple of 4 bytes with zeros. Throws on an I/O error.
void WriteBmp(const std::filesystem::path& path, const IndexedBitmap& bitmap);

/// Reads a file of exactly that form; throws with the reason for anything else.
IndexedBitmap ReadBmp(const std::filesystem::path& path);

}  // namespace artwork
