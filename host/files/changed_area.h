// The part of a frame that changed since the frame before, which is all an animation writes of
// each frame after the first.
#pragma once

#include "drawing/frame.h"

namespace host {

/// The smallest rectangle holding every pixel in which `before` and `after` (of one size)
/// differ; empty when they are equal.
Rect changedArea(const Frame& before, const Frame& after);

}  // namespace host
