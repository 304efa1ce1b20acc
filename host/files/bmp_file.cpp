// Reading Windows BMP pictures.
#include "files/bmp_file.h"

#include <cstdint>

#include "files/text_file.h"

namespace host {
namespace {

// Decodes uncompressed BMP bytes into an opaque, top-down Frame. readBmpFile loads the file and
// hands its bytes to parseBmp, which checks the header fields first, then that palette and pixel
// rows lie within the bytes, and only then makes the picture. The read helpers check no bounds
// themselves, so the size test has to come before them.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kUncompressed = 0;  // BI_RGB
constexpr int kLargestSide = 16384;

uint32_t read32(const std::string& bytes, size_t at) {
  // Through uint8_t first: where char is signed, a byte 0x80 would otherwise widen to 0xFFFFFF80
  // and spoil the higher bytes.
  const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}
uint16_t read16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

}  // namespace

Result<Frame> parseBmp(const std::string& bytes, const std::string& name) {
  const auto failed = [&](const std::string& why) { return fail(name + ": " + why); };
  // These 54 bytes cover every fixed field read below, the last at 46 to 49.
  if (bytes.size() < kFileHeaderSize + kInfoHeaderSize || bytes.compare(0, 2, "BM") != 0)
    return failed("not a BMP picture (no BM header)");
  const uint32_t pixelsAt = read32(bytes, 10);
  const uint32_t infoSize = read32(bytes, 14);
  const int32_t width = static_cast<int32_t>(read32(bytes, 18));
  const int32_t storedHeight = static_cast<int32_t>(read32(bytes, 22));
  const uint16_t bits = read16(bytes, 28);
  const uint32_t compression = read32(bytes, 30);
  uint32_t paletteEntries = read32(bytes, 46);
  if (infoSize < kInfoHeaderSize) return failed("header of " + std::to_string(infoSize) + " bytes, not a BITMAPINFOHEADER");
  if (compression != kUncompressed) return failed("compressed (compression " + std::to_string(compression) + "); only uncompressed pictures are read");
  if (bits != 8 && bits != 24) return failed(std::to_string(bits) + " bits a pixel; only 8 (with a palette) and 24 are read");
  const int height = storedHeight < 0 ? -storedHeight : storedHeight;
  // The limit also keeps rowBytes * height small enough for a 32-bit size_t: at most 49152 *
  // 16384.
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
    return failed("size " + std::to_string(width) + " x " + std::to_string(storedHeight) + " is not from 1 to " +
                  std::to_string(kLargestSide) + " a side");
  // A count of 0 stands for the full palette of 8-bit pictures.
  if (bits == 8 && paletteEntries == 0) paletteEntries = 256;
  // Counted from the stored header size, since a longer header moves the palette further on.
  const size_t paletteAt = kFileHeaderSize + infoSize;
  if (bits == 8 && (paletteEntries > 256 || paletteAt + 4 * size_t{paletteEntries} > bytes.size()))
    return failed("palette of " + std::to_string(paletteEntries) + " colours runs past the end of the file");
  // Rounds up to a multiple of 4: 5 pixels of 24 bits take 15 bytes, stored as 16.
  const size_t rowBytes = (static_cast<size_t>(width) * bits / 8 + 3) / 4 * 4;
  // The first test keeps the unsigned subtraction in the second from wrapping.
  if (pixelsAt > bytes.size() || bytes.size() - pixelsAt < rowBytes * height)
    return failed("pixels run past the end of the file (" + std::to_string(bytes.size()) + " bytes)");
  Frame picture(width, height);
  for (int y = 0; y < height; ++y) {
    // Bottom-up with height 10, y = 0 reads stored row 9.
    const size_t row = pixelsAt + rowBytes * (storedHeight < 0 ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      size_t at = row + static_cast<size_t>(x) * 3;
      if (bits == 8) {
        const uint32_t index = static_cast<uint8_t>(bytes[row + x]);
        // A palette may hold fewer than 256 colours, so an index byte can point beyond it.
        if (index >= paletteEntries) return failed("pixel (" + std::to_string(x) + "," + std::to_string(y) + ") names colour " + std::to_string(index) + " of a palette of " + std::to_string(paletteEntries));
        at = paletteAt + 4 * index;
      }
      // Pixels and palette entries both start blue, green, red; a palette entry's fourth byte is
      // ignored.
      picture.at(x, y) = {static_cast<uint8_t>(bytes[at + 2]), static_cast<uint8_t>(bytes[at + 1]),
                          static_cast<uint8_t>(bytes[at]), 255};
    }
  }
  return picture;
}

// A failed read is passed on as it came; parse failures carry the file's base name.
Result<Frame> readBmpFile(const std::string& path) {
  const Result<std::string> bytes = readTextFile(path);
  if (!bytes) return bytes.failure();
  return parseBmp(*bytes, baseName(path));
}

}  // namespace host
