// Grid layout of a contact sheet.
#include "drawing/contact_sheet.h"

#include <algorithm>

#include "drawing/label_text.h"

namespace host {

// Lays the cells out in a grid of equal size, measured from the largest picture and the widest
// label, below a title. Measuring comes first, because the label scale decides the cell width,
// which decides the columns and then the sheet's size.
Frame contactSheet(const std::string& title, const std::vector<SheetCell>& cells) {
  constexpr int kGap = 12;
  constexpr Rgba kLabel = {225, 225, 215, 255};
  int pictureWidth = 1, pictureHeight = 1;
  for (const SheetCell& cell : cells) {
    pictureWidth = std::max(pictureWidth, cell.picture.width());
    pictureHeight = std::max(pictureHeight, cell.picture.height());
  }
  // Labels at twice the font's size where the widest fits under its picture.
  int labelScale = 2;
  for (const SheetCell& cell : cells)
    if (textWidth(cell.label, 2) > pictureWidth + kGap) labelScale = 1;
  const int labelHeight = textHeight(labelScale) + 8;
  int innerWidth = pictureWidth;
  // Even at scale 1 a label can be wider than every picture, so the cell grows to hold it.
  for (const SheetCell& cell : cells) innerWidth = std::max(innerWidth, textWidth(cell.label, labelScale));
  const int cellWidth = innerWidth + kGap;
  const int cellHeight = pictureHeight + labelHeight + kGap;
  const int count = static_cast<int>(cells.size());
  // At least one column, even when a cell is wider than the sheet or there are no cells.
  const int columns = std::clamp(kSheetWidth / cellWidth, 1, std::max(count, 1));
  // Rounds up: 7 cells in 3 columns take 3 rows.
  const int rows = (count + columns - 1) / columns;
  const int titleHeight = textHeight(2) + 2 * kGap;
  // Each cell carries its gap on the right, so one more gap makes the left margin; a long title
  // can widen the sheet further.
  const int width = std::max(kGap + columns * cellWidth, textWidth(title, 2) + 2 * kGap);
  Frame sheet(width, titleHeight + rows * cellHeight, kPanelColour);
  drawText(sheet, kGap, kGap, title, kLabel, 2);
  for (int i = 0; i < count; ++i) {
    const SheetCell& cell = cells[i];
    const int left = kGap + (i % columns) * cellWidth;
    const int top = titleHeight + (i / columns) * cellHeight;
    sheet.compose(cell.picture, left + (innerWidth - cell.picture.width()) / 2, top);
    const int labelLeft = left + (innerWidth - textWidth(cell.label, labelScale)) / 2;
    drawText(sheet, labelLeft, top + pictureHeight + 4, cell.label, kLabel, labelScale);
  }
  return sheet;
}

}  // namespace host
