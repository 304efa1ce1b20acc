// PNG files as the host writes them decode to the picture, byte for byte.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "files/png_file.h"
#include "drawing_support.h"
#include "scratch.h"

namespace test_pictures {
namespace {

// Draws each built gauge with fixed token settings, writes the frame out as a PNG and reads it
// back through stb_image, a decoder independent of the host's writer, so that a mistake in the
// format cannot cancel itself out. The table feeds only that round trip. The other two tests write
// a 2 by 2 frame to a path that must fail, a missing folder or a file held open, and compare the
// whole reason text.
struct PngCase {
  const char* fileName;
  std::vector<host::TokenSetting> settings;
  int width, height;  // the root bitmap's size
};

const PngCase kPngs[] = {
    {"VELK_TORVANE_RPM.gau", {{154, 65536}, {135, 2400}}, 302, 302},
    {"Quon.Oil.gau", {{147, 8190}, {148, 15000}}, 302, 302},
    {"k.throttle.gau", {{128, 12000}}, 60, 92},
    {"k.mixture.gau", {{130, 16384}}, 63, 83},
};

TEST(PngFile, DecodesToThePictureAtTheRootBitmapsSize) {
  for (const PngCase& c : kPngs) {
    SCOPED_TRACE(c.fileName);
    Gauge gauge(c.fileName, c.settings);
    ASSERT_TRUE(gauge.loaded()) << gauge.error();
    test_modules::callRoutine(gauge.host(), host::Routine::Update);
    const host::Result<host::Frame> drawn = host::drawGauge(gauge.host());
    ASSERT_TRUE(drawn) << drawn.reason();
    const host::Frame& picture = *drawn;
    std::string error;
    const std::string path = scratchFolder() + "\\picture.png";
    const host::Result<void> written = host::writePng(path, picture);
    ASSERT_TRUE(written) << written.reason();
    int width = 0, height = 0, channels = 0;
    // The last argument asks for four bytes per pixel whatever the file holds, while channels
    // still reports the file's own count. The check for 4 below therefore shows that the alpha
    // channel was really written.
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(channels, 4);
    EXPECT_EQ(std::memcmp(pixels, picture.bytes(), size_t{4} * c.width * c.height), 0);
    // The surround of the root bitmap stays transparent; the top-left corner is surround.
    EXPECT_EQ(pixels[3], 0);
    stbi_image_free(pixels);
  }
}

TEST(PngFile, UnwritablePathIsNamed) {
  const host::Frame picture(2, 2, {1, 2, 3, 255});
  const std::string path = scratchFolder() + "\\no-such-folder\\x.png";
  const host::Result<void> written = host::writePng(path, picture);
  EXPECT_FALSE(written);
  EXPECT_EQ(written.reason(), path + ": cannot write: no such folder");
}

TEST(PngFile, APictureHeldOpenByAnotherProgramStaysAsItWas) {
  const host::Frame picture(2, 2, {1, 2, 3, 255});
  // The old content is plain text and no picture, so even a partly replaced file would show.
  const std::string path = writeScratch("in-use.png", "kept");
  // Held open the way a program that shares nothing holds a file.
  const HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const host::Result<void> written = host::writePng(path, picture);
  // Closed after the attempt, so that the write meets the open handle, and before the file is read
  // back, which the handle's zero share mode would refuse.
  CloseHandle(held);
  EXPECT_FALSE(written);
  // Windows refuses to replace a file that is open as it refuses an unwritable one.
  EXPECT_EQ(written.reason(), path + ": cannot write: permission denied");
  std::ifstream kept(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
  // No attributes under the partial name means that the failed write left no half-made file
  // behind.
  EXPECT_EQ(GetFileAttributesA(host::partialName(path).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace test_pictures
