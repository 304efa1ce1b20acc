// The hit-test of a gauge's mouse areas.
#include "run/mouse_area.h"

namespace host {

// The right and bottom edges are exclusive: x 10 with width 5 holds 10 to 14. The sums are widened
// to 64 bits so a box near the int32 limit cannot overflow.
bool boxHolds(const gauge::PixelBox& box, gauge::PixelPoint point) {
  return point.x >= box.x && point.y >= box.y && int64_t{point.x} < int64_t{box.x} + box.width &&
         int64_t{point.y} < int64_t{box.y} + box.height;
}

int childAreaAt(std::span<const gauge::MouseArea> areas, gauge::PixelPoint point) {
  for (size_t i = 0; i < areas.size(); ++i) {
    const gauge::MouseArea& area = areas[i];
    // The first match in list order wins where boxes overlap. A child without a function is passed
    // over, so a later one can take the point.
    if (area.kind == gauge::MouseAreaKind::Child && area.function && boxHolds(area.box, point))
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace host
