// A contact sheet: pictures of one gauge in a grid on a dark ground, a title line on top and
// each picture's label under it, read left to right, top to bottom.
#pragma once

#include <string>
#include <vector>

#include "drawing/frame.h"

namespace host {

struct SheetCell {
  Frame picture;
  std::string label;
};

/// Lays out the cells, as many to a row as fit in about kSheetWidth pixels (at least one).
Frame contactSheet(const std::string& title, const std::vector<SheetCell>& cells);

constexpr int kSheetWidth = 1600;

}  // namespace host
