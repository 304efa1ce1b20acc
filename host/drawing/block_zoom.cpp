// Whole-pixel zoom (block_zoom.h).
#include "drawing/block_zoom.h"

#include <algorithm>

namespace host {

// Builds the first row of each block from the picture and copies it for the rest: at zoom 3, rows
// 1 and 2 repeat row 0. `into` is resized before `picture` is read, so they must be different
// frames.
void blockZoom(const Frame& picture, int zoom, Frame& into) {
  zoom = std::max(zoom, 1);
  into.reset(picture.width() * zoom, picture.height() * zoom);
  for (int y = 0; y < into.height(); ++y) {
    Rgba* row = &into.at(0, y);
    if (y % zoom != 0) {
      std::copy_n(&into.at(0, y - 1), into.width(), row);  // a copy of the row above
      continue;
    }
    for (int x = 0; x < picture.width(); ++x) std::fill_n(row + x * zoom, zoom, picture.at(x, y / zoom));
  }
}

Frame blockZoomed(const Frame& picture, int zoom) {
  Frame out;
  blockZoom(picture, zoom, out);
  return out;
}

}  // namespace host
