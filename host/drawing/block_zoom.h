// Whole-pixel zoom, as the window shows a panel and as `panel --zoom` and `record --zoom` write
// it: every pixel of the picture becomes a zoom × zoom block of exact copies, so nothing is
// blurred and a point of the zoomed picture maps back to one pixel of the panel.
#pragma once

#include "drawing/frame.h"

namespace host {

/// The zoom factors offered: the window's keys 1 to 4, and --zoom N.
constexpr int kLeastZoom = 1;
constexpr int kMostZoom = 4;

/// `picture` with every pixel a `zoom` × `zoom` block of copies (zoom 1: the picture itself).
Frame blockZoomed(const Frame& picture, int zoom);
/// The same into `into`, keeping its storage where it suffices (a frame of a recording each time).
void blockZoom(const Frame& picture, int zoom, Frame& into);

}  // namespace host
