// Windows BMP pictures, as a panel window's background is stored: a BITMAPFILEHEADER, a
// BITMAPINFOHEADER (40 bytes or a later, longer one), uncompressed rows of 8 bits a pixel
// through a palette or 24 bits a pixel (blue, green, red), each row padded to 4 bytes, bottom-up
// for a positive height and top-down for a negative one. Nothing else is read: another depth or
// a compressed picture is refused with its numbers.
#pragma once

#include <string>

#include "common/result.h"
#include "drawing/frame.h"

namespace host {

/// The picture in `bytes`, every pixel opaque; failures start "<name>: ".
Result<Frame> parseBmp(const std::string& bytes, const std::string& name);
/// The picture in the BMP file at `path`.
Result<Frame> readBmpFile(const std::string& path);

}  // namespace host
