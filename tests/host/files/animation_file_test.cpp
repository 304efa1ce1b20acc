// The animated PNG writer on synthetic frames: the part of a frame that changed, runs of equal
// frames as one image shown longer, the image count and delays it reads back with, and nothing
// left of an animation given up. (The frames' pixels are checked against `panel` on the real
// modules by record_check.sh.)
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "files/animation_file.h"
#include "files/changed_area.h"
#include "files/partial_file.h"
#include "scratch.h"

namespace test_pictures {
namespace {

constexpr host::Rgba kDark{20, 22, 25, 255};

/// A 40 x 30 dark frame with the pixels `lit` (x, y) white, at alpha `alpha`.
host::Frame frameWith(const std::vector<std::pair<int, int>>& lit, uint8_t alpha = 255) {
  host::Frame frame(40, 30, kDark);
  for (const auto& [x, y] : lit) frame.at(x, y) = {255, 255, 255, alpha};
  return frame;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

/// `name` in the scratch folder, with nothing there under it or its partial name: the folder is
/// named by the process id, which Wine hands out again, so an earlier test's files may be there.
std::string freshPath(const std::string& name) {
  const std::string path = scratchFolder() + "\\" + name;
  DeleteFileA(path.c_str());
  DeleteFileA(host::partialName(path).c_str());
  return path;
}

TEST(ChangedArea, IsTheSmallestRectangleHoldingEveryChangedPixel) {
  struct Case {
    std::vector<std::pair<int, int>> lit;
    host::Rect expected;
  };
  const Case cases[] = {
      {{}, {}},
      {{{7, 5}}, {.left = 7, .top = 5, .width = 1, .height = 1}},
      {{{0, 0}, {39, 29}}, {.left = 0, .top = 0, .width = 40, .height = 30}},
      {{{30, 2}, {4, 20}, {12, 9}}, {.left = 4, .top = 2, .width = 27, .height = 19}},
  };
  const host::Frame before = frameWith({});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.lit));
    EXPECT_EQ(host::changedArea(before, frameWith(c.lit)), c.expected);
  }
}

TEST(AnimationWriter, WritesRunsOfEqualFramesAsOneImageShownLonger) {
  const std::string path = freshPath("runs.png");
  // Frames: A A B B B C(translucent) A at 10 a second: four images, of 2, 3, 1 and 1 frames.
  const std::vector<host::Frame> frames = {frameWith({}),         frameWith({}),         frameWith({{3, 3}}),
                                           frameWith({{3, 3}}),   frameWith({{3, 3}}),   frameWith({{9, 9}}, 128),
                                           frameWith({})};
  host::AnimationWriter writer;
  const host::Result<void> begun = writer.begin(path, 10, static_cast<int>(frames.size()));
  ASSERT_TRUE(begun) << begun.reason();
  for (const host::Frame& frame : frames) {
    const host::Result<void> added = writer.add(frame);
    ASSERT_TRUE(added) << added.reason();
  }
  EXPECT_FALSE(exists(path)) << "the animation is in place before it is whole";
  const host::Result<void> finished = writer.finish();
  ASSERT_TRUE(finished) << finished.reason();
  EXPECT_FALSE(exists(host::partialName(path)));
  const host::Result<host::AnimationFacts> facts = host::readAnimation(path);
  ASSERT_TRUE(facts) << facts.reason();
  EXPECT_TRUE(facts->animated);
  EXPECT_EQ(facts->width, 40);
  EXPECT_EQ(facts->height, 30);
  EXPECT_EQ(facts->images, 4);
  EXPECT_EQ(facts->delays, (std::vector<double>{0.2, 0.3, 0.1, 0.1}));
  EXPECT_EQ(facts->frameSlots(10), 7);
}

TEST(AnimationWriter, LeavesNothingWhenGivenUpOrEmpty) {
  const std::string path = freshPath("given-up.png");
  {
    host::AnimationWriter writer;
    ASSERT_TRUE(writer.begin(path, 5, 10));
    ASSERT_TRUE(writer.add(frameWith({})));
    ASSERT_TRUE(writer.add(frameWith({{1, 1}})));
    writer.abandon();
    EXPECT_FALSE(exists(host::partialName(path)));
  }
  {
    host::AnimationWriter writer;
    ASSERT_TRUE(writer.begin(path, 5, 10));
    ASSERT_TRUE(writer.add(frameWith({})));
  }  // never finished
  EXPECT_FALSE(exists(host::partialName(path)));
  host::AnimationWriter empty;
  ASSERT_TRUE(empty.begin(path, 5, 1));
  const host::Result<void> finished = empty.finish();
  EXPECT_EQ(finished.reason(), path + ": cannot write: no frames");
  host::AnimationWriter resized;
  ASSERT_TRUE(resized.begin(path, 5, 2));
  ASSERT_TRUE(resized.add(frameWith({})));
  EXPECT_EQ(resized.add(host::Frame(10, 10, kDark)).reason(), path + ": cannot write: frame 2 has another size");
  EXPECT_FALSE(exists(path));
  EXPECT_FALSE(exists(host::partialName(path)));
}

}  // namespace
}  // namespace test_pictures
