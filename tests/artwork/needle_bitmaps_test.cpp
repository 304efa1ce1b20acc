// The needle bitmaps agree with the needle records: read out of the built modules, each needle
// points right along its rows from the pivot, ends in a one-pixel tip, carries its pivot
// (`imageAnchor`) and `needlePoint` on drawn pixels, and is palette entry 0 everywhere else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "indexed_image.h"
#include "module_folder.h"
#include "run/gauge_run.h"

namespace {

using test_image::IndexedImage;
using test_image::Rgb;

/// A box of pixels, inclusive; an empty one (right < left) where there is none.
struct Box {
  int left, right, top, bottom;
};

struct NeedleBitmap {
  const char* name;
  const char* fileName;
  int element;            // the needle's element index: the root is 0, its children follow
  int firstRow, lastRow;  // the shaft's rows: every drawn pixel lies in them, save the hub's
  int fullColumns;        // columns 0 to fullColumns - 1 fill every shaft row
  Box hub;                // the hub, drawn over the shaft and out above and below it
  int tipColumn, tipRow;  // the last column holds the one tip pixel
  int creamColumn;        // a column of the shaft, cream on the tip row
};

const NeedleBitmap kNeedles[] = {
    {.name = "oil_temperature", .fileName = "Quon.Oil.gau", .element = 1,
     .firstRow = 3, .lastRow = 7, .fullColumns = 104, .hub = {0, -1, 0, -1},
     .tipColumn = 109, .tipRow = 5, .creamColumn = 51},
    {.name = "pressure", .fileName = "Quon.Oil.gau", .element = 2,
     .firstRow = 2, .lastRow = 4, .fullColumns = 58, .hub = {0, -1, 0, -1},
     .tipColumn = 61, .tipRow = 3, .creamColumn = 28},
    {.name = "rpm", .fileName = "VELK_TORVANE_RPM.gau", .element = 1,
     .firstRow = 7, .lastRow = 13, .fullColumns = 72, .hub = {14, 21, 4, 16},
     .tipColumn = 129, .tipRow = 10, .creamColumn = 90},
};

constexpr Rgb kCream{232, 221, 197};

void PrintTo(const NeedleBitmap& n, std::ostream* os) { *os << n.name; }

std::string at(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

class NeedleBitmapTest : public testing::TestWithParam<NeedleBitmap> {
 protected:
  void SetUp() override {
    std::string error;
    auto loaded = host::Module::load(test_modules::modulePath(GetParam().fileName));
    ASSERT_TRUE(loaded) << loaded.reason();
    module_ = std::move(*loaded);
    ASSERT_LT(GetParam().element, static_cast<int>(module_->elements().size()));
    needle_ = reinterpret_cast<gauge::NeedleElement*>(module_->elements()[GetParam().element]);
    ASSERT_EQ(needle_->header.kind, gauge::ElementKind::Needle);
    ASSERT_TRUE(test_image::decodeBitmapResource(module_->bitmap(needle_->header.resourceId), image_, error))
        << error;
  }

  bool drawn(int x, int y) const { return image_.index(x, y) != 0; }

  std::unique_ptr<host::Module> module_;
  gauge::NeedleElement* needle_ = nullptr;
  IndexedImage image_;
};

TEST_P(NeedleBitmapTest, ShaftHubAndTipLieInTheirRows) {
  const NeedleBitmap& n = GetParam();
  ASSERT_EQ(image_.width, n.tipColumn + 1) << "the tip is the last column";
  for (int x = 0; x < n.fullColumns; ++x)
    for (int y = n.firstRow; y <= n.lastRow; ++y) EXPECT_TRUE(drawn(x, y)) << "shaft at " << at(x, y);

  // Outside the shaft's rows, only the hub; and the hub reaches its top and bottom rows.
  Box outside{image_.width, -1, image_.height, -1};
  for (int y = 0; y < image_.height; ++y)
    for (int x = 0; x < image_.width; ++x) {
      if (!drawn(x, y) || (y >= n.firstRow && y <= n.lastRow)) continue;
      outside = {std::min(outside.left, x), std::max(outside.right, x), std::min(outside.top, y),
                 std::max(outside.bottom, y)};
    }
  if (n.hub.right < n.hub.left) {
    EXPECT_EQ(outside.right, -1) << "drawn outside rows " << n.firstRow << "-" << n.lastRow << " at "
                                 << at(outside.left, outside.top);
  } else {
    EXPECT_GE(outside.left, n.hub.left);
    EXPECT_LE(outside.right, n.hub.right);
    EXPECT_EQ(outside.top, n.hub.top);
    EXPECT_EQ(outside.bottom, n.hub.bottom);
    // On the tip row the hub is drawn over the shaft: its outermost columns differ from the
    // shaft beside them, which continues unchanged either side.
    const Rgb shaft = image_.colour(n.hub.left / 2, n.tipRow);
    EXPECT_NE(image_.colour(n.hub.left, n.tipRow), shaft);
    EXPECT_NE(image_.colour(n.hub.right, n.tipRow), shaft);
    EXPECT_EQ(image_.colour(n.hub.left - 1, n.tipRow), shaft);
    EXPECT_EQ(image_.colour(n.hub.right + 1, n.tipRow), shaft);
  }

  for (int y = 0; y < image_.height; ++y)
    EXPECT_EQ(drawn(n.tipColumn, y), y == n.tipRow) << "tip column at " << at(n.tipColumn, y);

  const Rgb c = image_.colour(n.creamColumn, n.tipRow);
  EXPECT_LT(std::abs(c.r - kCream.r) + std::abs(c.g - kCream.g) + std::abs(c.b - kCream.b), 24)
      << "cream shaft at " << at(n.creamColumn, n.tipRow);
}

// The pixel the needle turns about and the point the records name both lie on the needle.
TEST_P(NeedleBitmapTest, PivotAndNeedlePointAreOnTheNeedle) {
  const gauge::PixelPoint pivot = needle_->header.imageAnchor;
  const gauge::PixelPoint point = needle_->needlePoint;
  ASSERT_TRUE(image_.contains(pivot.x, pivot.y));
  ASSERT_TRUE(image_.contains(point.x, point.y));
  EXPECT_TRUE(drawn(pivot.x, pivot.y)) << "pivot " << at(pivot.x, pivot.y);
  EXPECT_TRUE(drawn(point.x, point.y)) << "needlePoint " << at(point.x, point.y);
}

INSTANTIATE_TEST_SUITE_P(Needles, NeedleBitmapTest, testing::ValuesIn(kNeedles),
                         [](const testing::TestParamInfo<NeedleBitmap>& info) { return std::string(info.param.name); });

}  // namespace
