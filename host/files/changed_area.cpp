// The changed part of a frame (changed_area.h): rows compared whole, then each changed row from
// both ends, only as far as the rectangle found so far leaves open.
#include "files/changed_area.h"

#include <cstring>

namespace host {

Rect changedArea(const Frame& before, const Frame& after) {
  const int width = before.width();
  const size_t rowBytes = size_t{4} * width;
  int top = -1, bottom = -1, left = width, right = -1;
  for (int y = 0; y < before.height(); ++y) {
    const uint8_t* rowA = before.bytes() + y * rowBytes;
    const uint8_t* rowB = after.bytes() + y * rowBytes;
    if (std::memcmp(rowA, rowB, rowBytes) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    int x = 0;
    while (x < left && std::memcmp(rowA + 4 * x, rowB + 4 * x, 4) == 0) ++x;
    left = x < left ? x : left;
    x = width - 1;
    while (x > right && std::memcmp(rowA + 4 * x, rowB + 4 * x, 4) == 0) --x;
    right = x > right ? x : right;
  }
  if (top < 0) return {};
  return {.left = left, .top = top, .width = right - left + 1, .height = bottom - top + 1};
}

}  // namespace host
