// artwork_facts DIR: checks the pixel facts that the gauges and the host rely on in the bitmaps
// written to DIR/<module>/<resource>.bmp: file form, sizes, the surround of palette index 0, the
// needles' rows and tips, the knobs' discs and backgrounds, and that every nonlinearity-table point
// lies at the outer end of the printed mark it names. Prints each failed fact; exit status 1 if any.
#include "bmp_file.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using artwork::IndexedBitmap;
using artwork::Rgb;

// Running count of failed facts, raised in Expect alone. Checks carry on after a failure, so one
// run can report many, and main turns the count into the exit status.
int failures = 0;

// Returns normally after a failure, so a caller that can't go on with bad data, such as main after
// a size mismatch, has to stop by itself.
void Expect(bool ok, const std::string& file, const std::string& fact) {
  if (!ok) {
    ++failures;
    std::printf("FAIL %s: %s\n", file.c_str(), fact.c_str());
  }
}

std::string At(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

// Expected form of one bitmap. The later checks read fixed coordinates, so they rely on width and
// height having been compared first.
struct Target {
  const char* file;
  int width;
  int height;
  Rgb surround;
};

// The file strings are compared again in main to pick the detailed checks. A string changed here
// but not there still gets its size and palette checked, but its shape checks no longer run.
constexpr Target kTargets[] = {
    {"Quon.Oil/4096.bmp", 302, 302, {0, 0, 0}},
    {"Quon.Oil/8192.bmp", 110, 11, {27, 27, 27}},
    {"Quon.Oil/8195.bmp", 62, 7, {27, 27, 27}},
    {"VELK_TORVANE_RPM/255.bmp", 302, 302, {0, 0, 0}},
    {"VELK_TORVANE_RPM/4096.bmp", 130, 21, {0, 0, 0}},
    {"k.throttle/4096.bmp", 60, 92, {0, 0, 0}},
    {"k.throttle/8192.bmp", 54, 53, {0, 0, 0}},
    {"k.mixture/4096.bmp", 63, 83, {0, 0, 0}},
    {"k.mixture/8192.bmp", 53, 52, {0, 0, 0}},
};

// ---- Needles -------------------------------------------------------------------------------

// Index 0 everywhere except, per column, the rows first..last.
void ExpectColumnRows(const IndexedBitmap& b, const std::string& f, int x, int first, int last) {
  // Tests both directions: a drawn pixel outside first..last fails, and so does a surround pixel
  // inside it. With first == last the column must hold exactly one drawn pixel, which is how
  // needle tips are checked.
  for (int y = 0; y < b.height; ++y) {
    const bool needle = y >= first && y <= last;
    Expect((b.at(x, y) != 0) == needle, f, "column " + std::to_string(x) + " row " + std::to_string(y) +
                                                (needle ? " is needle" : " is surround"));
  }
}

// Treats the needle as three column ranges: full thickness in 0..barEnd, a taper up to tipX, and a
// single pixel at tipX. For Quon.Oil/8192.bmp that is rows 3-7 over columns 0-103, a taper in
// columns 104-108 and the tip at (109,5), in the last column of a bitmap 110 wide.
void CheckBarNeedle(const IndexedBitmap& b, const std::string& f, int firstRow, int lastRow, int barEnd, int tipX,
                    int tipY) {
  for (int x = 0; x <= barEnd; ++x) ExpectColumnRows(b, f, x, firstRow, lastRow);
  ExpectColumnRows(b, f, tipX, tipY, tipY);
  // In the taper only the rows outside the bar are fixed as surround. Inside them a pixel may be
  // either, so the exact slope of the point is left open.
  for (int x = barEnd + 1; x < tipX; ++x) {
    for (int y = 0; y < b.height; ++y) {
      if (y < firstRow || y > lastRow) Expect(b.at(x, y) == 0, f, "point stays within the bar's rows " + At(x, y));
    }
  }
  // Samples the middle of the bar on the tip's row, for example (51,5) when barEnd is 103. The
  // limit of 24 applies to the sum of the three channel differences, not to each channel.
  const Rgb c = b.colour(barEnd / 2, tipY);
  Expect(std::abs(c.r - 232) + std::abs(c.g - 221) + std::abs(c.b - 197) < 24, f, "cream bar");
}

// The tail fills rows 7-13 in columns 0-70, the pointer continues in those rows to column 129, and
// the hub is the only part allowed to rise above or drop below them.
void CheckRpmNeedle(const IndexedBitmap& b, const std::string& f) {
  for (int x = 0; x <= 70; ++x) {
    for (int y = 7; y <= 13; ++y) Expect(b.at(x, y) != 0, f, "tail " + At(x, y));
  }
  // The start values lie outside the bitmap, so the first pixel found replaces them. If no hub
  // pixel is found, hubTop stays 999 and the comparison with 4 fails.
  int hubLeft = 999, hubRight = -1, hubTop = 999, hubBottom = -1;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      // Rows 7-13 are left out because the tail and pointer there would stretch the box across the
      // whole bitmap.
      if (b.at(x, y) == 0 || (y >= 7 && y <= 13)) continue;
      hubLeft = std::min(hubLeft, x);
      hubRight = std::max(hubRight, x);
      hubTop = std::min(hubTop, y);
      hubBottom = std::max(hubBottom, y);
    }
  }
  // Rows must match exactly, but columns are only bounded, because the hub may be narrower here
  // than on row 10. Its full width is checked there by comparing colours with the plain tail at
  // (5,10).
  Expect(hubLeft >= 14 && hubRight <= 21 && hubTop == 4 && hubBottom == 16, f,
         "outside the tail rows only the hub, within columns 14-21 and rows 4-16");
  // Within the tail rows the hub's outermost columns 14 and 21 are drawn over the tail.
  Expect(!(b.colour(14, 10) == b.colour(5, 10)) && !(b.colour(21, 10) == b.colour(5, 10)) &&
             b.colour(13, 10) == b.colour(5, 10) && b.colour(22, 10) == b.colour(5, 10),
         f, "hub spans columns 14-21 on the centre row");
  ExpectColumnRows(b, f, 129, 10, 10);
  for (int x = 71; x <= 129; ++x) {
    for (int y = 0; y < b.height; ++y) {
      if (y < 7 || y > 13) Expect(b.at(x, y) == 0, f, "pointer within rows 7-13 " + At(x, y));
    }
  }
  // The loop above only forbids pixels outside rows 7-13. This demands the full thickness where
  // the pointer begins.
  for (int y = 7; y <= 13; ++y) Expect(b.at(71, y) != 0, f, "pointer 7 rows thick at column 71");
  Expect(b.at(10, 10) != 0 && b.at(15, 15) != 0, f, "pivot (10,10) and needlePoint (15,15) on the needle");
  const Rgb c = b.colour(90, 10);
  Expect(c.r > 170 && c.g > 150 && c.b > 110 && c.r > c.b, f, "cream pointer");
}

// ---- Knobs ---------------------------------------------------------------------------------

void CheckKnob(const IndexedBitmap& b, const std::string& f) {
  // One drawn pixel on an edge is enough to set its flag. All four together prove that the disc
  // fills the bitmap without a margin.
  bool top = false, bottom = false, left = false, right = false;
  for (int x = 0; x < b.width; ++x) {
    top |= b.at(x, 0) != 0;
    bottom |= b.at(x, b.height - 1) != 0;
  }
  for (int y = 0; y < b.height; ++y) {
    left |= b.at(0, y) != 0;
    right |= b.at(b.width - 1, y) != 0;
  }
  Expect(top && bottom && left && right, f, "the disc touches all four edges");
  Expect(b.at(0, 0) == 0 && b.at(b.width - 1, 0) == 0 && b.at(0, b.height - 1) == 0 &&
             b.at(b.width - 1, b.height - 1) == 0,
         f, "the four corners are black");
  // Each row: black at most at its two ends, one unbroken run of disc between; the black at the
  // ends of a row shrinks toward the middle row, so it lies in the corners.
  for (int y = 0; y < b.height; ++y) {
    // The bounds tests in both scans keep at() within the row: an all-black row ends with first ==
    // width and last == -1, and the two loops below then do nothing.
    int first = 0;
    while (first < b.width && b.at(first, y) == 0) ++first;
    int last = b.width - 1;
    while (last >= 0 && b.at(last, y) == 0) --last;
    for (int x = first; x <= last; ++x) Expect(b.at(x, y) != 0, f, "no black inside the disc " + At(x, y));
    // A nonzero index alone doesn't say which colour the pixel shows, so the colour is tested as
    // well as the index.
    for (int x = first; x <= last; ++x) {
      const Rgb c = b.colour(x, y);
      Expect(!(c.r == 0 && c.g == 0 && c.b == 0), f, "no pure black colour inside the disc " + At(x, y));
    }
  }
}

// Floods inward from the index-0 pixels on the border and counts the index-0 pixels that the flood
// never reached, which are the holes inside the drawing.
int EnclosedSurroundPixels(const IndexedBitmap& b) {
  // Index-0 pixels that cannot reach the bitmap's edge through index-0 pixels.
  std::vector<char> open(b.pixels.size(), 0);
  // Positions still to be expanded, as y * width + x. A pixel is marked in `open` when it is
  // pushed, so it enters the stack at most once and the loop ends.
  std::vector<int> stack;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      if ((x == 0 || y == 0 || x == b.width - 1 || y == b.height - 1) && b.at(x, y) == 0) {
        open[y * b.width + x] = 1;
        stack.push_back(y * b.width + x);
      }
    }
  }
  while (!stack.empty()) {
    const int p = stack.back();
    stack.pop_back();
    const int x = p % b.width, y = p / b.width;
    const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
    // Steps go to side neighbours only. A black area that touches the outside just at a corner
    // therefore counts as enclosed, and diagonal steps would change the expected counts.
    for (int k = 0; k < 4; ++k) {
      const int nx = x + dx[k], ny = y + dy[k];
      if (nx < 0 || ny < 0 || nx >= b.width || ny >= b.height) continue;
      const int q = ny * b.width + nx;
      if (!open[q] && b.pixels[q] == 0) {
        open[q] = 1;
        stack.push_back(q);
      }
    }
  }
  int n = 0;
  // The condition adds 1 or 0 per pixel.
  for (size_t i = 0; i < open.size(); ++i) n += b.pixels[i] == 0 && !open[i];
  return n;
}

// Bounding box with inclusive limits. An empty region keeps 9999 and -1, which match no expected
// column, so a missing part fails the comparison.
struct Extent {
  int left = 9999, right = -1, top = 9999, bottom = -1;
};
// Box around the nonzero pixels of rows fromRow..toRow, both included. The left and right limits
// may come from different rows.
Extent DrawnExtent(const IndexedBitmap& b, int fromRow, int toRow) {
  Extent e;
  for (int y = fromRow; y <= toRow; ++y) {
    for (int x = 0; x < b.width; ++x) {
      if (b.at(x, y) == 0) continue;
      e.left = std::min(e.left, x);
      e.right = std::max(e.right, x);
      e.top = std::min(e.top, y);
      e.bottom = std::max(e.bottom, y);
    }
  }
  return e;
}

// Pins the drawing by two boxes, a lower limit and a hole count. For k.throttle/4096.bmp the bezel
// spans columns 8-40, the shaft ends on row 42 spanning columns 25-35, and rows 43-91 are black.
// For k.mixture/4096.bmp the end is measured over rows 38-43 instead.
void CheckKnobBackground(const IndexedBitmap& b, const std::string& f, int bezelLeft, int bezelRight, int lastRow,
                         int endLeft, int endRight, int endTop, int enclosed) {
  for (int y = lastRow + 1; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) Expect(b.at(x, y) == 0, f, "black below the shaft " + At(x, y));
  }
  const Extent bezel = DrawnExtent(b, 0, 30);
  Expect(bezel.left == bezelLeft && bezel.right == bezelRight && bezel.top == 0, f,
         "bezel spans columns " + std::to_string(bezelLeft) + "-" + std::to_string(bezelRight) + " from row 0 (found " +
             std::to_string(bezel.left) + "-" + std::to_string(bezel.right) + ")");
  const Extent end = DrawnExtent(b, endTop, lastRow);
  Expect(end.left == endLeft && end.right == endRight && end.bottom == lastRow, f,
         "shaft end spans columns " + std::to_string(endLeft) + "-" + std::to_string(endRight) + " (found " +
             std::to_string(end.left) + "-" + std::to_string(end.right) + ")");
  // The count is exact, so a single stray index-0 pixel inside the drawing fails, and so does one
  // that gets filled in.
  const int n = EnclosedSurroundPixels(b);
  Expect(n == enclosed, f, std::to_string(enclosed) + " black pixels inside the drawing (found " + std::to_string(n) + ")");
}

// ---- Dials ---------------------------------------------------------------------------------

struct Pt {
  // Pixel coordinates, fractional where a centre falls between pixels; y grows downward.
  double x, y;
};

// Leaves a ring around the rim unchecked, where an edge pixel may fall either way. With radius
// 127, pixels beyond 128 must be surround and pixels nearer than 125.5 must be drawn.
void CheckDisc(const IndexedBitmap& b, const std::string& f, Pt centre, double radius) {
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      const double r = std::hypot(x - centre.x, y - centre.y);
      if (r > radius + 1.0) Expect(b.at(x, y) == 0, f, "black outside the face " + At(x, y));
      if (r < radius - 1.5) Expect(b.at(x, y) != 0, f, "no surround inside the face " + At(x, y));
    }
  }
}

/// The outermost pixel along the ray from `pivot` through `toward` (within a pixel and a half of
/// the ray) that `isMark` accepts: the outer end of the printed mark in that direction.
bool MarkEnd(const IndexedBitmap& b, Pt pivot, Pt toward, const std::function<bool(Rgb)>& isMark, double maxRadius,
             Pt* end) {
  // Both points have y growing downward, so the angle and the unit vector (ux, uy) stay in bitmap
  // coordinates and need no sign change, unlike in Polar.
  const double a = std::atan2(toward.y - pivot.y, toward.x - pivot.x);
  const double ux = std::cos(a), uy = std::sin(a);
  bool found = false;
  double best = -1;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      const double dx = x - pivot.x, dy = y - pivot.y;
      // Splits the offset into distance along the ray and distance to its side. For a ray straight
      // to the right, the offset (50,1) gives along 50 and across 1, which is accepted.
      const double along = dx * ux + dy * uy;
      const double across = std::abs(-dx * uy + dy * ux);
      // The lower limit drops pixels behind the pivot, where `along` is negative, and drawing
      // close to it. maxRadius keeps matching colours farther out from being taken for the mark.
      if (along < 30 || along > maxRadius || across > 1.5) continue;
      if (isMark(b.colour(x, y)) && along > best) {
        best = along;
        *end = {double(x), double(y)};
        // *end is written only on a match, so the caller must initialise it if it reads it after a
        // failure.
        found = true;
      }
    }
  }
  return found;
}

struct TablePoint {
  int x, y;
  const char* mark;
};

// Each table point serves twice: it gives the direction of the search and the place where the mark
// should end. The mark's text goes into the message only; the numeral itself is not read from the
// bitmap.
void CheckTable(const IndexedBitmap& b, const std::string& f, const char* table, Pt pivot,
                std::initializer_list<TablePoint> points, const std::function<bool(Rgb)>& isMark, double maxRadius) {
  for (const TablePoint& p : points) {
    Pt end{};
    const bool found = MarkEnd(b, pivot, {double(p.x), double(p.y)}, isMark, maxRadius, &end);
    // The huge distance makes a mark that wasn't found fail the same test as one that is too far
    // off. Its message then shows the end as (0,0).
    const double d = found ? std::hypot(end.x - p.x, end.y - p.y) : 1e9;
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s point (%d,%d) at the outer end of the %s mark (end found at (%g,%g), %.2f px)",
                  table, p.x, p.y, p.mark, end.x, end.y, d);
    // An end found one pixel off in both directions is 1.41 away and passes; two off in both is
    // 2.83 and fails.
    Expect(d <= 2.0, f, buf);
  }
}

// The sine is subtracted because y grows downward, so positive angles turn counter-clockwise on
// the screen. From (151,151) at radius 114, 0 degrees gives (265,151) and 90 degrees gives
// (151,37).
Pt Polar(Pt pivot, double degrees, double r) {
  const double a = degrees * std::numbers::pi / 180;
  return {pivot.x + r * std::cos(a), pivot.y - r * std::sin(a)};
}

// Passes when one pixel of the 3 by 3 block around the rounded point is accepted, which absorbs
// rounding and blended edges. It reads one pixel to each side, so p must not round to the bitmap's
// border.
void ExpectNear(const IndexedBitmap& b, const std::string& f, const std::string& what, Pt p,
                const std::function<bool(Rgb)>& ok) {
  bool any = false;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) any |= ok(b.colour(int(std::lround(p.x)) + dx, int(std::lround(p.y)) + dy));
  }
  Expect(any, f, what);
}

bool IsWhite(Rgb c) { return std::min({c.r, c.g, c.b}) > 160; }
// The sums are computed as int, so they can't wrap at 255. Green and red are judged by their lead
// over the other channels, so a darker blended pixel can still qualify.
bool IsGreen(Rgb c) { return c.g > c.r + 40 && c.g > c.b + 20; }
bool IsRed(Rgb c) { return c.r > c.g + 50 && c.r > c.b + 40; }
// Accepts all mark colours, since the table search needs only the position. Which colour a mark
// has is checked separately with ExpectNear.
bool IsOilMark(Rgb c) { return IsWhite(c) || IsGreen(c) || IsRed(c); }

// The three scales turn about pivots of their own, none of which is the face centre (154,152), so
// radii measured from a pivot don't follow the rim.
void CheckOilDial(const IndexedBitmap& b, const std::string& f) {
  CheckDisc(b, f, {154, 152}, 127);
  CheckTable(b, f, "oil-temperature", {151, 151},
             {{29, 151, "0"}, {53, 75, "20"}, {97, 43, "35"}, {131, 33, "45"}, {148, 26, "50"},
              {185, 31, "60"}, {202, 36, "65"}, {248, 75, "80"}, {265, 108, "90"}, {272, 151, "100"}},
             IsOilMark, 135);
  // The small scales get a shorter search limit: the "100" point is 66 pixels from the pivot
  // (128,205), within the 75 allowed.
  CheckTable(b, f, "oil-pressure", {128, 205},
             {{128, 268, "0"}, {82, 249, "25"}, {65, 204, "50"}, {82, 156, "75"}, {128, 139, "100"}}, IsOilMark, 75);
  CheckTable(b, f, "fuel-pressure", {173, 205}, {{173, 140, "10"}, {236, 203, "5"}, {225, 237, "3"}, {173, 264, "0"}},
             IsOilMark, 75);
  const Pt t{151, 151};
  ExpectNear(b, f, "0 mark at 179", Polar(t, 179, 114), IsWhite);
  ExpectNear(b, f, "50 mark at 91, green", Polar(t, 91, 114), IsGreen);
  ExpectNear(b, f, "100 mark at 0, red", Polar(t, 0, 114), IsRed);
  ExpectNear(b, f, "35 mark white", Polar(t, 116.6, 112), IsWhite);
  ExpectNear(b, f, "40 mark green", Polar(t, 107.2, 112), IsGreen);
  ExpectNear(b, f, "80 mark green", Polar(t, 38.1, 112), IsGreen);
  ExpectNear(b, f, "85 mark red", Polar(t, 29.4, 112), IsRed);
  ExpectNear(b, f, "temperature arc at radius 106 over the top", Polar(t, 135, 106), IsWhite);
  // Negative angles point below the pivot: -135.5 degrees at radius 59 lands near (86,246), short
  // of the table's "25" point (82,249).
  const Pt p{128, 205};
  ExpectNear(b, f, "oil-pressure 50 mark green", Polar(p, 179, 59), IsGreen);
  ExpectNear(b, f, "oil-pressure 95 mark red", Polar(p, 98.6, 59), IsRed);
  ExpectNear(b, f, "oil-pressure 25 mark white", Polar(p, -135.5, 59), IsWhite);
}

// Used to find marks and, negated, to prove that a stretch of the dial has none.
bool IsRpmMark(Rgb c) { return std::min({c.r, c.g, c.b}) > 150; }

void CheckRpmDial(const IndexedBitmap& b, const std::string& f) {
  CheckDisc(b, f, {149.5, 153}, 131);
  CheckTable(b, f, "rpm", {148, 153},
             {{58, 226, "3500"}, {50, 86, "2500"}, {114, 39, "2000"}, {192, 41, "1500"}, {252, 92, "1000"},
              {247, 217, "100"}},
             IsRpmMark, 128);
  // The scale's pivot, 1.5 pixels left of the face centre used for the disc. The spacing is
  // uneven, 6.2 degrees from 0 to 100 but 23.6 from 100 to 500, so the angles are listed and can't
  // be computed from the value.
  const Pt pv{148, 153};
  const struct {
    int value;
    double degrees;
  } laidOut[] = {{0, -38.5}, {100, -32.3}, {500, -8.7}, {1000, 30.2}, {1500, 68.5}, {2000, 106.3},
                {2500, 145.6}, {3000, 187.4}, {3100, 193.6}, {3500, 218.5}};
  for (const auto& m : laidOut) {
    ExpectNear(b, f, std::to_string(m.value) + " mark at " + std::to_string(m.degrees), Polar(pv, m.degrees, 110),
               IsRpmMark);
  }
  // Reads the single pixel (81,79) without the neighbour tolerance of ExpectNear, so the sample
  // must sit well inside the bar.
  const Rgb red = b.colour(int(std::lround(Polar(pv, 132, 100).x)), int(std::lround(Polar(pv, 132, 100).y)));
  Expect(std::abs(red.r - 126) + std::abs(red.g - 30) + std::abs(red.b - 30) < 20, f, "red bar at 132");
  // Between 2000 at 106.3 and 2500 at 145.6 degrees, an even division puts 2300 near 129.9. The
  // walk outward along that angle must meet no mark-coloured pixel.
  for (double r = 97; r <= 119; r += 1) {
    const Pt q = Polar(pv, 129.94, r);
    Expect(!IsRpmMark(b.colour(int(std::lround(q.x)), int(std::lround(q.y)))), f, "no 2300 mark");
  }
  // Radius 123.5 is the middle of the arc's band, as far as possible from its blended edges.
  const Rgb olive = b.colour(int(std::lround(Polar(pv, 100, 123.5).x)), int(std::lround(Polar(pv, 100, 123.5).y)));
  Expect(std::abs(olive.r - 67) + std::abs(olive.g - 86) + std::abs(olive.b - 35) < 20, f, "olive arc at radius 121-126");
}

}  // namespace

// Exit status 2 means wrong usage, 1 at least one failed fact, and 0 that all hold.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: artwork_facts DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  for (const Target& t : kTargets) {
    IndexedBitmap b;
    try {
      b = artwork::ReadBmp(dir / t.file);
    } catch (const std::exception& e) {
      // A file that can't be read or has the wrong form counts as one failed fact, and the
      // remaining bitmaps are still checked.
      Expect(false, t.file, e.what());
      continue;
    }
    Expect(b.width == t.width && b.height == t.height, t.file, "size");
    if (b.width != t.width || b.height != t.height) continue;
    Expect(b.palette[0] == t.surround, t.file, "palette entry 0 is the surround colour");
    // Tests every other palette entry, whether or not a pixel uses it. A second entry with this
    // colour would let a drawn pixel look like surround.
    for (int i = 1; i < 256; ++i) Expect(!(b.palette[i] == t.surround), t.file, "only entry 0 has the surround colour");
    const std::string f = t.file;
    if (f == "Quon.Oil/8192.bmp") CheckBarNeedle(b, f, 3, 7, 103, 109, 5);
    if (f == "Quon.Oil/8195.bmp") CheckBarNeedle(b, f, 2, 4, 57, 61, 3);
    if (f == "VELK_TORVANE_RPM/4096.bmp") CheckRpmNeedle(b, f);
    if (f == "k.throttle/8192.bmp" || f == "k.mixture/8192.bmp") CheckKnob(b, f);
    if (f == "k.throttle/4096.bmp") CheckKnobBackground(b, f, 8, 40, 42, 25, 35, 42, 6);
    if (f == "k.mixture/4096.bmp") CheckKnobBackground(b, f, 2, 34, 43, 20, 36, 38, 9);
    if (f == "Quon.Oil/4096.bmp") CheckOilDial(b, f);
    if (f == "VELK_TORVANE_RPM/255.bmp") CheckRpmDial(b, f);
  }
  if (failures == 0) std::printf("all bitmap facts hold\n");
  return failures == 0 ? 0 : 1;
}
