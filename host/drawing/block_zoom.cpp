// Whole-pixel zoom (block_zoom.h).
#include "drawing/block_zoom.h"

#include <algorithm>

namespace host {

Frame blockZoomed(const Frame& picture, int zoom) {
  if (zoom <= 1) return picture;
  Frame out(picture.width() * zoom, picture.height() * zoom);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) out.at(x, y) = picture.at(x / zoom, y / zoom);
  return out;
}

}  // namespace host
