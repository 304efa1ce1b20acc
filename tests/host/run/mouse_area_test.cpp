// The one hit-test of a gauge's mouse areas: half-open boxes, the first child with a mouse
// function that holds the point.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "run/mouse_area.h"

namespace {

using gauge::MouseArea;
using gauge::MouseAreaKind;

int32_t HOSTCALL anyMouse(gauge::PixelPoint*, uint32_t) { return 0; }

MouseArea area(MouseAreaKind kind, gauge::PixelBox box, gauge::MouseFunction function = nullptr) {
  MouseArea a{};
  a.kind = kind;
  a.box = box;
  a.function = function;
  return a;
}

TEST(MouseArea, ABoxHoldsItsTopLeftCornerButNotItsFarEdges) {
  const gauge::PixelBox box{10, 20, 5, 4};
  EXPECT_TRUE(host::boxHolds(box, {10, 20}));
  EXPECT_TRUE(host::boxHolds(box, {14, 23}));
  EXPECT_FALSE(host::boxHolds(box, {15, 23}));
  EXPECT_FALSE(host::boxHolds(box, {14, 24}));
  EXPECT_FALSE(host::boxHolds(box, {9, 20}));
  EXPECT_FALSE(host::boxHolds({0, 0, 0, 0}, {0, 0}));
  // A box that reaches to the end of the 32-bit range does not wrap.
  EXPECT_TRUE(host::boxHolds({INT32_MAX - 1, 0, INT32_MAX, 1}, {INT32_MAX, 0}));
}

TEST(MouseArea, APointGoesToTheFirstChildWithAFunctionThatHoldsIt) {
  const std::vector<MouseArea> areas{
      area(MouseAreaKind::Parent, {0, 0, 100, 100}),
      area(MouseAreaKind::Child, {0, 0, 10, 10}),  // no function: passed over
      area(MouseAreaKind::Child, {0, 0, 50, 50}, anyMouse),
      area(MouseAreaKind::Child, {0, 0, 100, 100}, anyMouse),
      area(MouseAreaKind::ParentEnd, {}),
      area(MouseAreaKind::ListEnd, {}),
  };
  EXPECT_EQ(host::childAreaAt(areas, {5, 5}), 2);
  EXPECT_EQ(host::childAreaAt(areas, {60, 5}), 3);
  EXPECT_EQ(host::childAreaAt(areas, {100, 5}), -1);
  EXPECT_EQ(host::childAreaAt({}, {5, 5}), -1);
}

}  // namespace
