// The lookup of a mapped image's sections, on a built module the system's loader mapped: each
// section's addresses read as its header says (code or data), an address in no section as
// none, and headers that cannot be read, or a table longer than the caller allows, as unread.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>
#include <vector>

#include "module_files.h"
#include "pe/mapped_sections.h"
#include "pe/view.h"
#include "run/fault_origin.h"

namespace {

using hosttest::modulePath;
using host::MappedSection;

/// More sections than any table of these tests holds.
constexpr uint32_t kManySections = 96;

/// Readable memory that holds nothing: every read is refused.
bool nothingReadable(uint32_t, uint32_t) { return false; }

/// The module mapped by the system's loader, for as long as the test lives.
class MappedSections : public testing::Test {
 protected:
  void SetUp() override {
    file_ = hosttest::readFile(modulePath("k.throttle.gau"));
    image_ = LoadLibraryA(modulePath("k.throttle.gau").c_str());
    ASSERT_NE(image_, nullptr);
    base_ = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(image_));
  }
  void TearDown() override {
    if (image_) FreeLibrary(image_);
  }
  MappedSection at(uint32_t rva, uint32_t mostSections = kManySections) const {
    return host::mappedSectionAt(base_, rva, mostSections, host::readableMemory);
  }

  std::vector<uint8_t> file_;
  HMODULE image_ = nullptr;
  uint32_t base_ = 0;
};

TEST_F(MappedSections, EachSectionReadsAsItsHeaderSays) {
  const host::PeView view(file_);
  ASSERT_TRUE(view.holds(host::PeExtent::SectionTable));
  ASSERT_FALSE(view.sections().empty());
  bool code = false, data = false;
  for (const host::PeSection& section : view.sections()) {
    SCOPED_TRACE(section.name);
    const MappedSection expected = section.executable() ? MappedSection::Code : MappedSection::Data;
    (section.executable() ? code : data) = true;
    EXPECT_EQ(at(section.rva), expected);
    EXPECT_EQ(at(section.rva + section.memorySize - 1), expected);
  }
  EXPECT_TRUE(code && data) << "the module has code and data sections";
}

TEST_F(MappedSections, AnAddressInNoSectionIsInNone) {
  const host::PeView view(file_);
  EXPECT_EQ(at(0), MappedSection::None);  // the headers
  const host::PeSection& last = view.sections().back();
  EXPECT_EQ(at(static_cast<uint32_t>(last.memoryEnd())), MappedSection::None);
}

TEST_F(MappedSections, HeadersThatCannotBeReadAreUnread) {
  const host::PeView view(file_);
  const uint32_t code = view.sections().front().rva;
  EXPECT_EQ(host::mappedSectionAt(base_, code, kManySections, nothingReadable), MappedSection::Unread);
  // A table longer than the caller allows is not read.
  const uint32_t count = view.fileHeader().NumberOfSections;
  EXPECT_EQ(at(code, count - 1), MappedSection::Unread);
  EXPECT_NE(at(code, count), MappedSection::Unread);
}

/// The module's DOS header with its PE headers and section table copied to `at`, where its
/// e_lfanew points.
std::vector<uint8_t> headersMovedTo(const std::vector<uint8_t>& file, uint32_t at) {
  const host::PeView view(file);
  const auto end = static_cast<size_t>(view.sectionTableEnd());
  std::vector<uint8_t> headers(at + end - view.peOffset());
  std::memcpy(headers.data(), file.data(), sizeof(host::pe::DosHeader));
  std::memcpy(headers.data() + at, file.data() + view.peOffset(), end - view.peOffset());
  std::memcpy(headers.data() + offsetof(host::pe::DosHeader, e_lfanew), &at, sizeof at);
  return headers;
}

TEST_F(MappedSections, APeSignaturePastTheFirstPageIsUnread) {
  const auto lookUp = [](const std::vector<uint8_t>& headers) {
    return host::mappedSectionAt(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(headers.data())), 0,
                                 kManySections, host::readableMemory);
  };
  EXPECT_EQ(lookUp(headersMovedTo(file_, host::pe::kPageSize)), MappedSection::None);
  EXPECT_EQ(lookUp(headersMovedTo(file_, host::pe::kPageSize + 1)), MappedSection::Unread);
}

}  // namespace
