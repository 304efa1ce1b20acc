// The picture of a gauge the bench cannot show: its place and size on the panel, framed and
// crossed, with a label saying what should stand there ("k.throtle", "!k.throttle", then "no
// module"), so a builder sees the gap that the host leaves empty.
#pragma once

#include <string>
#include <vector>

#include "drawing/frame.h"

namespace host {

constexpr Rgba kPlaceholderFill = {60, 60, 70, 200};
constexpr Rgba kPlaceholderInk = {235, 190, 60, 255};

/// A width × height picture (each at least 1) with `lines` of label, centred, as many as fit.
Frame placeholderPicture(int width, int height, const std::vector<std::string>& lines);

}  // namespace host
