// The resources of every gauge module: its bitmaps (numbers, language, format, sizes, palette
// entry 0) and its version resource, read the way Windows programs read them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gauge_modules.h"
#include "raw_bytes.h"

namespace gauges_test {
namespace {

constexpr uint32_t kBitmapType = 2;  // RT_BITMAP
constexpr uint32_t kVersionType = 16;  // RT_VERSION

struct ExpectedBitmap {
  uint32_t id;
  int32_t width, height;
  uint8_t red0, green0, blue0;  // palette entry 0, the surround
};

struct ExpectedString {
  const char* key;
  const char* value;
};

// One row drives the three tests below. The list order matters, because ids and string keys are
// compared as whole vectors. Leaving a string out asserts its absence: the two k.* rows have no
// Comments entry, so a module that carried one would fail.
struct ResourceCase {
  const char* fileName;
  std::vector<ExpectedBitmap> bitmaps;  // in resource-number order
  std::vector<ExpectedString> strings;  // in stored order, and no others
};

const char* const kComments =
    "Gauge module for the Flight Simulator 98 panel; bitmaps drawn by the project's artwork tool.";

const ResourceCase kResourceCases[] = {
    {.fileName = "Quon.Oil.gau",
     .bitmaps = {{4096, 302, 302, 0, 0, 0},  // dial face
                 {8192, 110, 11, 27, 27, 27},  // oil-temperature needle
                 {8195, 62, 7, 27, 27, 27}},  // pressure needle
     .strings = {{"CompanyName", "Panel Bench Instruments"},
                 {"FileDescription", "Flight Simulator 98 Gauge"},
                 {"FileVersion", "1.0.0"},
                 {"ProductName", "quon.oil.temperature"},
                 {"ProductVersion", "1.0.0"},
                 {"Comments", kComments}}},
    {.fileName = "VELK_TORVANE_RPM.gau",
     .bitmaps = {{255, 302, 302, 0, 0, 0},  // dial face
                 {4096, 130, 21, 0, 0, 0}},  // needle
     .strings = {{"CompanyName", "Panel Bench Instruments"},
                 {"FileDescription", "FS98 Gauge"},
                 {"FileVersion", "1.0"},
                 {"ProductName", "VELK_TORVANE_RPM"},
                 {"ProductVersion", "1.0"},
                 {"Comments", kComments}}},
    {.fileName = "k.throttle.gau",
     .bitmaps = {{4096, 60, 92, 0, 0, 0},  // bezel and shaft
                 {8192, 54, 53, 0, 0, 0}},  // knob
     .strings = {{"CompanyName", ""},
                 {"FileDescription", "Flight Simulator 98 Gauge"},
                 {"FileVersion", "1.0.0"},
                 {"ProductName", "k.throttle"},
                 {"ProductVersion", "1.0.0"}}},
    {.fileName = "k.mixture.gau",
     .bitmaps = {{4096, 63, 83, 0, 0, 0},  // bezel and shaft
                 {8192, 53, 52, 0, 0, 0}},  // knob
     .strings = {{"CompanyName", ""},
                 {"FileDescription", "Flight Simulator 98 Gauge"},
                 {"FileVersion", "1.0.0"},
                 {"ProductName", "k.mixture"},
                 {"ProductVersion", "1.0.0"}}},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResourceCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ResourceCase& c, std::ostream* os) { *os << c.fileName; }

class Resources : public testing::TestWithParam<ResourceCase> {};

// Walks the module's resource entries and sorts them by type into two id lists. A resource of
// another type fails at once, while missing, extra, duplicated or reordered ids show up in the
// vector comparisons at the end.
TEST_P(Resources, BitmapsAndTheVersionResourceAreUnitedStatesEnglish) {
  LoadedGauge gauge(GetParam().fileName);
  ASSERT_TRUE(gauge.loaded()) << gauge.error();
  std::vector<uint32_t> bitmapIds, versionIds;
  for (const host::ResourceEntry& entry : gauge.module().resources()) {
    SCOPED_TRACE(entry.type.text() + " " + entry.id.text());
    // 1033 is 0x0409, the same language number that heads the 040904b0 string table checked
    // further down.
    EXPECT_EQ(entry.language, 1033);
    EXPECT_TRUE(entry.id.name.empty());  // numbered, not named
    if (entry.type.id == kBitmapType) {
      bitmapIds.push_back(entry.id.id);
    } else if (entry.type.id == kVersionType) {
      versionIds.push_back(entry.id.id);
    } else {
      ADD_FAILURE() << "unexpected resource type";
    }
  }
  std::vector<uint32_t> expectedIds;
  for (const ExpectedBitmap& bitmap : GetParam().bitmaps) expectedIds.push_back(bitmap.id);
  EXPECT_EQ(bitmapIds, expectedIds);
  EXPECT_EQ(versionIds, std::vector<uint32_t>{1});
}

TEST_P(Resources, BitmapsAreBottomUp8BitWith256ColoursUncompressed) {
  LoadedGauge gauge(GetParam().fileName);
  ASSERT_TRUE(gauge.loaded()) << gauge.error();
  for (const ExpectedBitmap& expected : GetParam().bitmaps) {
    SCOPED_TRACE(testing::Message() << "bitmap " << expected.id);
    const std::vector<uint8_t> bytes = gauge.module().bitmap(expected.id);
    // This has to stop the test rather than just record a failure: the header and palette reads
    // below use fixed offsets up to byte 1063 with no bounds checks of their own.
    ASSERT_GE(bytes.size(), 40u + 1024u);
    // The raw readers take an address and a byte offset, so bytes must stay alive and unresized
    // while info is in use.
    const auto info = reinterpret_cast<uintptr_t>(bytes.data());  // BITMAPINFOHEADER
    EXPECT_EQ(raw::u32(info, 0), 40u);  // biSize
    EXPECT_EQ(raw::i32(info, 4), expected.width);  // biWidth
    EXPECT_EQ(raw::i32(info, 8), expected.height);  // biHeight: positive, bottom-up
    // Planes and bit count are adjacent 16-bit fields read as one little-endian word. The expected
    // value is 0x00080001: the low half gives 1 plane, the high half 8 bits.
    EXPECT_EQ(raw::u32(info, 12) & 0xFFFF, 1u);  // biPlanes
    EXPECT_EQ(raw::u32(info, 12) >> 16, 8u);  // biBitCount
    EXPECT_EQ(raw::u32(info, 16), 0u);  // biCompression: BI_RGB
    // Rows of a DIB are padded to a multiple of four bytes. The 110 by 11 needle has a stride of
    // 112, so 112 * 11 = 1232 pixel bytes, and the whole resource is 40 + 1024 + 1232 = 2296
    // bytes.
    const uint32_t stride = (static_cast<uint32_t>(expected.width) + 3) & ~3u;
    const uint32_t pixelBytes = stride * static_cast<uint32_t>(expected.height);
    const uint32_t sizeImage = raw::u32(info, 20);  // biSizeImage
    // An uncompressed DIB may leave its image size at zero, so both forms pass. The exact size
    // comparison below still pins the pixel data.
    EXPECT_TRUE(sizeImage == 0 || sizeImage == pixelBytes) << sizeImage;
    const uint32_t colours = raw::u32(info, 32);  // biClrUsed: 0 means all 256
    EXPECT_TRUE(colours == 0 || colours == 256) << colours;
    EXPECT_EQ(raw::u32(info, 36), 0u);  // biClrImportant
    EXPECT_EQ(bytes.size(), 40u + 256 * 4 + pixelBytes);  // header, 256 colours, pixels
    // Palette entry 0 (blue, green, red, reserved): the colour of the surround.
    EXPECT_EQ(bytes[40], expected.blue0);
    EXPECT_EQ(bytes[41], expected.green0);
    EXPECT_EQ(bytes[42], expected.red0);
    EXPECT_EQ(bytes[43], 0);
    // No other entry has the surround's colour.
    for (size_t entry = 1; entry < 256; ++entry) {
      const uint8_t* colour = &bytes[40 + 4 * entry];
      EXPECT_FALSE(colour[0] == expected.blue0 && colour[1] == expected.green0 && colour[2] == expected.red0)
          << "palette entry " << entry << " has the surround's colour";
    }

    EXPECT_TRUE(host::Module::bitmapInfo(bytes).ok());
  }
}

/// One node of a version resource: a key, its value and its children.
struct VersionNode {
  std::wstring key;
  uint16_t type = 0;  // 1: text
  std::vector<uint8_t> value;
  std::vector<VersionNode> children;
};

// Rounds up to the next multiple of four: 30 becomes 32, and 32 stays 32. Offsets are counted from
// the start of the block, not from the node.
size_t align4(size_t offset) { return (offset + 3) & ~size_t{3}; }

/// Parses the node at `offset` of `block`; false when it runs past `end`.
bool parseVersionNode(const uint8_t* block, size_t offset, size_t end, VersionNode& node,
                      size_t& length) {
  if (offset + 6 > end) return false;
  length = block[offset] | block[offset + 1] << 8;
  const size_t valueLength = block[offset + 2] | block[offset + 3] << 8;
  node.type = block[offset + 4] | block[offset + 5] << 8;
  const size_t nodeEnd = offset + length;
  // The lower limit also guarantees progress: a child of length 0 would otherwise leave the loop
  // below at the same offset for good.
  if (length < 6 || nodeEnd > end) return false;
  size_t at = offset + 6;
  // Stops at the zero terminator or at the node's end, so a key without a terminator cannot lead
  // the loop into the next node.
  for (; at + 1 < nodeEnd && (block[at] | block[at + 1]); at += 2)
    node.key.push_back(static_cast<wchar_t>(block[at] | block[at + 1] << 8));
  // Steps over the terminator, then the padding. For Translation in a node at offset 0, the key
  // ends at 6 + 22 = 28, the terminator at 30, and the value starts at 32.
  at = align4(at + 2);
  // Text nodes record their value length in 16-bit characters, binary nodes in bytes.
  const size_t valueBytes = node.type == 1 ? 2 * valueLength : valueLength;
  if (at + valueBytes > nodeEnd) return false;
  node.value.assign(block + at, block + at + valueBytes);
  at = align4(at + valueBytes);
  // Whatever follows the value is children. Padding after the last one may carry the offset past
  // nodeEnd, which is why this tests for less than rather than for inequality.
  while (at < nodeEnd) {
    VersionNode child;
    size_t childLength = 0;
    // Passing nodeEnd as the limit keeps a child inside its parent, even if its own length field
    // claims more.
    if (!parseVersionNode(block, at, nodeEnd, child, childLength)) return false;
    node.children.push_back(std::move(child));
    at = align4(at + childLength);
  }
  return true;
}

// Returns the first child whose key matches exactly, case included, or null. The pointer refers
// into node.children and is invalidated if that vector changes.
const VersionNode* child(const VersionNode& node, const wchar_t* key) {
  for (const VersionNode& c : node.children)
    if (c.key == key) return &c;
  return nullptr;
}

// Reads the same block twice: through the Windows version API, which shows what programs see, and
// through the parser above, which reveals stored order and extra keys that lookups by name cannot.
TEST_P(Resources, VersionResourceHoldsExactlyTheModulesStrings) {
  const std::string path = modulePath(GetParam().fileName);
  DWORD unused = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &unused);
  ASSERT_GT(size, 0u) << "no version resource in " << path;
  std::vector<uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));

  // The fixed part.
  void* fixedPointer = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &fixedPointer, &fixedSize));
  // Guards the fixed-offset reads that follow, the last of which covers bytes 48 to 51 of the
  // 52-byte structure.
  ASSERT_EQ(fixedSize, sizeof(VS_FIXEDFILEINFO));
  const auto fixed = reinterpret_cast<uintptr_t>(fixedPointer);  // VS_FIXEDFILEINFO
  EXPECT_EQ(raw::u32(fixed, 0), 0xFEEF04BDu);  // dwSignature
  EXPECT_EQ(raw::u32(fixed, 8), 0x00010000u);  // dwFileVersionMS: 1.0
  EXPECT_EQ(raw::u32(fixed, 12), 0u);  // dwFileVersionLS: .0.0
  EXPECT_EQ(raw::u32(fixed, 16), 0x00010000u);  // dwProductVersionMS
  EXPECT_EQ(raw::u32(fixed, 20), 0u);  // dwProductVersionLS
  EXPECT_EQ(raw::u32(fixed, 24), 0x3Fu);  // dwFileFlagsMask
  EXPECT_EQ(raw::u32(fixed, 28), 0u);  // dwFileFlags
  EXPECT_EQ(raw::u32(fixed, 32), 0x10004u);  // dwFileOS: VOS_DOS_WINDOWS32
  EXPECT_EQ(raw::u32(fixed, 36), 1u);  // dwFileType: VFT_APP
  EXPECT_EQ(raw::u32(fixed, 40), 0u);  // dwFileSubtype
  EXPECT_EQ(raw::u32(fixed, 44), 0u);  // dwFileDateMS
  EXPECT_EQ(raw::u32(fixed, 48), 0u);  // dwFileDateLS

  // The translation: United States English, Unicode.
  void* translation = nullptr;
  UINT translationSize = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &translation,
                             &translationSize));
  ASSERT_EQ(translationSize, 4u);
  // The low word is language 0x0409 and the high word code page 0x04B0 (1200, Unicode). In memory
  // that is 09 04 B0 04, the bytes compared again at the end of the test.
  EXPECT_EQ(raw::u32(reinterpret_cast<uintptr_t>(translation), 0), 0x04B00409u);

  // Each string through VerQueryValueA.
  for (const ExpectedString& expected : GetParam().strings) {
    SCOPED_TRACE(expected.key);
    const std::string query = std::string("\\StringFileInfo\\040904b0\\") + expected.key;
    void* value = nullptr;
    UINT length = 0;
    // A missing key fails here, whereas a key stored with an empty value, as CompanyName is in the
    // k.* modules, goes on to the string comparison.
    ASSERT_TRUE(VerQueryValueA(block.data(), query.c_str(), &value, &length));
    EXPECT_STREQ(static_cast<const char*>(value), expected.value);
  }

  // The stored order of the keys, and that there are no others.
  VersionNode root;
  size_t rootLength = 0;
  // The root may end before block.size(), because its extent comes from its own length field, so
  // rootLength is not compared with the block.
  ASSERT_TRUE(parseVersionNode(block.data(), 0, block.size(), root, rootLength));
  EXPECT_EQ(root.key, L"VS_VERSION_INFO");
  // The child counts are asserted before the children are indexed, so a malformed tree ends the
  // test instead of reading outside a vector.
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].key, L"StringFileInfo");
  EXPECT_EQ(root.children[1].key, L"VarFileInfo");
  ASSERT_EQ(root.children[0].children.size(), 1u);
  const VersionNode& table = root.children[0].children[0];
  EXPECT_EQ(table.key, L"040904b0");
  std::vector<std::wstring> keys, expectedKeys;
  for (const VersionNode& string : table.children) keys.push_back(string.key);
  for (const ExpectedString& expected : GetParam().strings)
    expectedKeys.push_back(std::wstring(expected.key, expected.key + strlen(expected.key)));
  EXPECT_EQ(keys, expectedKeys);
  const VersionNode* translationNode = child(root.children[1], L"Translation");
  ASSERT_NE(translationNode, nullptr);
  EXPECT_EQ(translationNode->value, (std::vector<uint8_t>{0x09, 0x04, 0xB0, 0x04}));
}

// Runs the three tests for the four modules, twelve in total. googletest accepts only ASCII
// letters, digits and underscores in case names, so the dotted file names could not serve
// unchanged.
INSTANTIATE_TEST_SUITE_P(Gauges, Resources, testing::ValuesIn(kResourceCases), FileCaseName());

}  // namespace
}  // namespace gauges_test
