// Drawing a gauge's placeholder.
#include "drawing/placeholder.h"

#include <algorithm>

#include "drawing/label_text.h"

namespace host {

// Paints in layers, each over the last: fill, border, the two diagonals, then the label lines,
// with border width, text scale and number of lines all worked out from the picture's size.
Frame placeholderPicture(int width, int height, const std::vector<std::string>& lines) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  Frame picture(width, height, kPlaceholderFill);
  const int edge = std::clamp(std::min(width, height) / 40, 1, 3);
  picture.fill(0, 0, width, edge, kPlaceholderInk);
  picture.fill(0, height - edge, width, edge, kPlaceholderInk);
  picture.fill(0, 0, edge, height, kPlaceholderInk);
  picture.fill(width - edge, 0, edge, height, kPlaceholderInk);
  // The two diagonals, one pixel wide.
  const int steps = std::max(width, height);
  for (int i = 0; i < steps; ++i) {
    // i ends at steps - 1, so both lines reach the far corners exactly; the max avoids dividing by
    // zero in a 1 × 1 picture.
    const int x = i * (width - 1) / std::max(steps - 1, 1), y = i * (height - 1) / std::max(steps - 1, 1);
    picture.at(x, y) = kPlaceholderInk;
    picture.at(width - 1 - x, y) = kPlaceholderInk;
  }
  int widest = 1;
  for (const std::string& line : lines) widest = std::max(widest, textWidth(line, 1));
  // Width 200, edge 2 and widest 60 give 192 / 60 = 3.
  const int scale = std::clamp((width - 4 * edge) / widest, 1, 3);
  const int lineHeight = textHeight(scale) + 2 * scale;
  const int shown = std::min<int>(static_cast<int>(lines.size()), std::max(1, (height - 4 * edge) / lineHeight));
  int top = (height - shown * lineHeight) / 2;
  for (int i = 0; i < shown; ++i, top += lineHeight) {
    // A line too wide for the picture starts at 2 * edge, so it loses its end and not its start.
    const int left = std::max(2 * edge, (width - textWidth(lines[i], scale)) / 2);
    // Hides the diagonals behind the text.
    picture.fill(left - scale, top - scale, textWidth(lines[i], scale) + 2 * scale, lineHeight, kPlaceholderFill);
    drawText(picture, left, top, lines[i], kPlaceholderInk, scale);
  }
  return picture;
}

}  // namespace host
