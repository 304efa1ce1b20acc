// The contact sheet that sweep writes, on small synthetic pictures: the sheet's size, where each
// picture and label goes, the title line, and the ground everywhere else, pixel by pixel. Each
// picture is one colour with its top-left pixel transparent, where the ground shows through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/contact_sheet.h"
#include "drawing/frame.h"
#include "drawing/frame.h"
#include "drawing/label_text.h"

namespace {

using host::Frame;
using host::Rgba;

constexpr Rgba kTextColour = {225, 225, 215, 255};  // title and labels
constexpr int kTitleLeft = 12, kTitleTop = 12;  // at twice the font's size

struct CellCase {
  int width, height;  // of the picture
  const char* label;
  int pictureLeft, pictureTop;  // where the sheet puts them
  int labelLeft, labelTop;
};

struct SheetCase {
  const char* name;
  const char* title;
  std::vector<CellCase> cells;
  int width, height;  // of the sheet
  int labelScale;
};

// Without labels or title: gap 12, a title line 7 × 2 + 2 × 12 = 38 tall, cells as wide as the
// widest picture + 12 and as tall as the tallest + 7 × 2 + 8 + 12.
const SheetCase kSheets[] = {
    {"no pictures: the title line alone", "", {}, 12 + 1 + 12, 38, 2},
    {"one picture", "", {{30, 20, "", 12, 38, 0, 0}}, 12 + 42, 38 + 54, 2},
    {"pictures centred across their cells, in line at the top", "",
     {{20, 10, "", 12 + 10, 38, 0, 0},
      {40, 30, "", 12 + 52, 38, 0, 0},
      {25, 20, "", 12 + 104 + 7, 38, 0, 0}},  // (40 - 25) / 2 rounded down
     12 + 3 * 52, 38 + 64, 2},
    {"as many to a row as fit in 1600 pixels", "",
     {{388, 40, "", 12, 38, 0, 0},
      {388, 40, "", 412, 38, 0, 0},
      {388, 40, "", 812, 38, 0, 0},
      {388, 40, "", 1212, 38, 0, 0},
      {388, 40, "", 12, 38 + 74, 0, 0}},
     12 + 1600, 38 + 2 * 74, 2},
    {"a pixel wider: a picture fewer to a row", "",
     {{389, 40, "", 12, 38, 0, 0},
      {389, 40, "", 413, 38, 0, 0},
      {389, 40, "", 814, 38, 0, 0},
      {389, 40, "", 12, 38 + 74, 0, 0},
      {389, 40, "", 413, 38 + 74, 0, 0}},
     12 + 3 * 401, 38 + 2 * 74, 2},
    {"a picture wider than the sheet: one to a row", "",
     {{1700, 5, "", 12, 38, 0, 0}, {1700, 5, "", 12, 38 + 39, 0, 0}},
     12 + 1712, 38 + 2 * 39, 2},
    // Labels ("0" is 6 pixels wide at the font's size, "3500" and "ABCD" 24, "1" 6,
    // "THROTTLE 100%" 82) centred 4 pixels under the tallest picture.
    {"labels at twice the font's size", "RPM",
     {{100, 20, "0", 12, 38, 12 + (100 - 12) / 2, 38 + 30 + 4},
      {100, 30, "3500", 124, 38, 124 + (100 - 48) / 2, 38 + 30 + 4}},
     12 + 2 * 112, 38 + 30 + 22 + 12, 2},
    {"a label 12 pixels wider than the picture widens the cells", "",
     {{36, 20, "ABCD", 12 + 6, 38, 12, 38 + 20 + 4},
      {30, 20, "", 60 + 12 + 9, 38, 0, 0}},
     12 + 2 * 60, 38 + 20 + 22 + 12, 2},
    {"a label too wide at twice the size: all at the font's size", "",
     {{40, 20, "1", 12 + 21, 38, 12 + (82 - 6) / 2, 38 + 20 + 4},
      {40, 20, "THROTTLE 100%", 106 + 21, 38, 106, 38 + 20 + 4}},
     12 + 2 * 94, 38 + 20 + 15 + 12, 1},
    {"a title wider than the pictures widens the sheet", "A TITLE WIDER THAN ITS ONE PICTURE",
     {{20, 10, "", 12, 38, 0, 0}}, 12 + 2 * 206 + 12, 38 + 10 + 22 + 12, 2},
};

Rgba pictureColour(size_t index) {
  return {static_cast<uint8_t>(60 + 20 * index), 140, static_cast<uint8_t>(250 - 20 * index), 255};
}

std::vector<host::SheetCell> cellsOf(const SheetCase& c) {
  std::vector<host::SheetCell> cells;
  for (size_t i = 0; i < c.cells.size(); ++i) {
    Frame picture(c.cells[i].width, c.cells[i].height, pictureColour(i));
    picture.at(0, 0) = {255, 0, 0, 0};
    cells.push_back({.picture = picture, .label = c.cells[i].label});
  }
  return cells;
}

/// The sheet as the case describes it, drawn piece by piece on the ground.
Frame expectedSheet(const SheetCase& c) {
  Frame sheet(c.width, c.height, host::kPanelColour);
  host::drawText(sheet, kTitleLeft, kTitleTop, c.title, kTextColour, 2);
  for (size_t i = 0; i < c.cells.size(); ++i) {
    const CellCase& cell = c.cells[i];
    sheet.fill(cell.pictureLeft, cell.pictureTop, cell.width, cell.height, pictureColour(i));
    sheet.at(cell.pictureLeft, cell.pictureTop) = host::kPanelColour;
    host::drawText(sheet, cell.labelLeft, cell.labelTop, cell.label, kTextColour, c.labelScale);
  }
  return sheet;
}

std::string colourText(const Rgba& c) {
  return "{" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
         ", " + std::to_string(c.a) + "}";
}

TEST(ContactSheet, LaysOutPicturesLabelsAndTitleOnTheGround) {
  for (const SheetCase& c : kSheets) {
    SCOPED_TRACE(c.name);
    const Frame sheet = host::contactSheet(c.title, cellsOf(c));
    const Frame expected = expectedSheet(c);
    ASSERT_EQ(sheet.width(), expected.width());
    ASSERT_EQ(sheet.height(), expected.height());
    int wrong = 0;
    for (int y = 0; y < sheet.height(); ++y)
      for (int x = 0; x < sheet.width(); ++x) {
        if (sheet.at(x, y) == expected.at(x, y)) continue;
        if (wrong++ == 0)
          ADD_FAILURE() << "first wrong pixel (" << x << ", " << y << "): "
                        << colourText(sheet.at(x, y)) << ", expected " << colourText(expected.at(x, y));
      }
    EXPECT_EQ(wrong, 0) << "pixels unlike the expected sheet";
  }
}

}  // namespace
