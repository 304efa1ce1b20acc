/*
 * Converts between an IndexedBitmap, whose rows run from the top down, and the bytes of a BMP
 * file, whose rows run from the bottom up. Writing assembles the whole file in memory and stores
 * it in one go; reading loads the whole file, checks the header fields, and only then fills the
 * bitmap. Both directions share the size constants and the row stride, so a change to the layout
 * must suit both.
 */
#include "bmp_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace artwork {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPaletteSize = 256 * 4;
// 14 + 40 + 1024 = 1078 bytes precede the first pixel.
constexpr uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize + kPaletteSize;

// Rounds up to a multiple of 4 by adding 3 and clearing the two low bits: 110 becomes 112, and 112
// stays 112.
uint32_t RowStride(int width) { return (static_cast<uint32_t>(width) + 3u) & ~3u; }

// Writes the low byte first by shifting, so the file doesn't depend on the byte order of the
// machine.
void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
uint16_t Get16(const std::string& in, size_t at) {
  // The casts to uint8_t matter where char is signed: a byte such as 0xFF would otherwise extend
  // to a negative int and spoil the upper bits. There is no bounds check, so the caller must know
  // that the bytes exist.
  return static_cast<uint16_t>(static_cast<uint8_t>(in[at]) | (static_cast<uint8_t>(in[at + 1]) << 8));
}
uint32_t Get32(const std::string& in, size_t at) {
  return Get16(in, at) | (static_cast<uint32_t>(Get16(in, at + 2)) << 16);
}

}  // namespace

void WriteBmp(const std::filesystem::path& path, const IndexedBitmap& bitmap) {
  const uint32_t stride = RowStride(bitmap.width);
  const uint32_t imageSize = stride * static_cast<uint32_t>(bitmap.height);
  std::string out;
  out.reserve(kPixelOffset + imageSize);
  // BITMAPFILEHEADER
  out += "BM";                         // bfType
  Put32(out, kPixelOffset + imageSize);  // bfSize
  Put16(out, 0);                       // bfReserved1
  Put16(out, 0);                       // bfReserved2
  Put32(out, kPixelOffset);            // bfOffBits
  // BITMAPINFOHEADER
  Put32(out, kInfoHeaderSize);                        // biSize
  Put32(out, static_cast<uint32_t>(bitmap.width));    // biWidth
  Put32(out, static_cast<uint32_t>(bitmap.height));   // biHeight: positive, bottom-up
  Put16(out, 1);                                      // biPlanes
  Put16(out, 8);                                      // biBitCount
  Put32(out, 0);                                      // biCompression: BI_RGB
  Put32(out, imageSize);                              // biSizeImage
  Put32(out, 0);                                      // biXPelsPerMeter
  Put32(out, 0);                                      // biYPelsPerMeter
  Put32(out, 256);                                    // biClrUsed
  Put32(out, 0);                                      // biClrImportant: all
  for (const Rgb& c : bitmap.palette) {               // RGBQUAD: blue, green, red, reserved
    out.push_back(static_cast<char>(c.b));
    out.push_back(static_cast<char>(c.g));
    out.push_back(static_cast<char>(c.r));
    out.push_back(0);
  }
  // A positive height in the header means that the bottom row comes first, so y counts down.
  for (int y = bitmap.height - 1; y >= 0; --y) {
    for (int x = 0; x < bitmap.width; ++x) out.push_back(static_cast<char>(bitmap.at(x, y)));
    out.append(stride - static_cast<uint32_t>(bitmap.width), '\0');
  }

  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) throw std::runtime_error("cannot create " + path.string());
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  // Closing flushes the buffered bytes, so a late write error, such as a full disk, shows in the
  // state tested next.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

IndexedBitmap ReadBmp(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path.string());
  const std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Doesn't return, so each check below may rely on those before it.
  const auto fail = [&](const char* why) { throw std::runtime_error(path.string() + ": " + why); };
  // Has to come first, because Get16 and Get32 index the string unchecked.
  if (in.size() < kPixelOffset) fail("shorter than the headers and palette");
  if (in.compare(0, 2, "BM") != 0) fail("no BM signature");
  if (Get32(in, 10) != kPixelOffset) fail("pixels do not follow the 256-entry palette");
  if (Get32(in, 14) != kInfoHeaderSize) fail("not a BITMAPINFOHEADER");
  const int32_t width = static_cast<int32_t>(Get32(in, 18));
  const int32_t height = static_cast<int32_t>(Get32(in, 22));
  // A negative height would mark a top-down file, whose rows the loop below would turn upside
  // down.
  if (width <= 0 || height <= 0) fail("not a bottom-up bitmap of positive size");
  if (Get16(in, 26) != 1 || Get16(in, 28) != 8) fail("not 8 bits per pixel in one plane");
  if (Get32(in, 30) != 0) fail("compressed");
  if (Get32(in, 46) != 256) fail("palette is not 256 entries");
  const uint32_t stride = RowStride(width);
  if (in.size() != kPixelOffset + stride * static_cast<uint32_t>(height)) fail("wrong file size");
  if (Get32(in, 2) != in.size()) fail("bfSize differs from the file size");

  IndexedBitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  for (int i = 0; i < 256; ++i) {
    const size_t at = kFileHeaderSize + kInfoHeaderSize + 4 * static_cast<size_t>(i);
    // The file stores blue, green, red; Rgb takes red first, hence the descending offsets.
    bitmap.palette[i] = {static_cast<uint8_t>(in[at + 2]), static_cast<uint8_t>(in[at + 1]),
                         static_cast<uint8_t>(in[at])};
  }
  bitmap.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Row y from the top is file row height - 1 - y: with height 11, y = 0 reads file row 10, the
    // last one.
    const size_t row = kPixelOffset + static_cast<size_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) bitmap.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(in[row + x]);
  }
  return bitmap;
}

}  // namespace artwork
