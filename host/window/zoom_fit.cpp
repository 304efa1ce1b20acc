// The zoom the screen can show and the window's place on it (zoom_fit.h).
#include "window/zoom_fit.h"

#include <algorithm>

#include "drawing/block_zoom.h"

namespace host {

int largestFittingZoom(const ZoomedWindow& window, const ScreenBox& screen) {
  // Counting down makes the first fit the largest; the least zoom is returned without being
  // tested.
  for (int zoom = kMostZoom; zoom > kLeastZoom; --zoom)
    if (window.width(zoom) <= screen.width() && window.height(zoom) <= screen.height()) return zoom;
  return kLeastZoom;
}

ZoomChoice chooseZoom(int asked, int largest) {
  const int offered = std::clamp(asked, kLeastZoom, kMostZoom);
  const int most = std::clamp(largest, kLeastZoom, kMostZoom);
  // `held` compares the clamped request: asking 5 when 4 fits gives zoom 4, not held.
  return {.zoom = std::min(offered, most), .held = offered > most};
}

WindowPlace placeOnScreen(WindowPlace place, int width, int height, const ScreenBox& screen) {
  const auto along = [](int at, int size, int first, int end) {
    // The outer max lets the near edge win: on 0 to 1000, size 300 at 900 moves to 700, while size
    // 1200 yields -200 and is raised to 0.
    return std::max(first, std::min(at, end - size));
  };
  return {.left = along(place.left, width, screen.left, screen.right),
          .top = along(place.top, height, screen.top, screen.bottom)};
}

}  // namespace host
