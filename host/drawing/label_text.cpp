// stb_easy_font gives each character as axis-aligned quads; each quad is filled as a rectangle.
#include "drawing/label_text.h"

#include <cmath>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

namespace host {

int textWidth(const std::string& text, int scale) {
  // stb_easy_font takes a non-const char pointer, so it gets a copy of the caller's text.
  std::string copy = text;
  return stb_easy_font_width(copy.data()) * scale;
}

int textHeight(int scale) { return 7 * scale; }

void drawText(Frame& frame, int left, int top, const std::string& text, Rgba colour, int scale) {
  // The layout must stay as stb_easy_font writes it: 16 bytes, three floats and then four colour
  // bytes.
  struct Vertex {
    float x, y, z;
    unsigned char colour[4];
  };
  std::string copy = text;
  std::vector<Vertex> vertices(copy.size() * 70 + 4);  // the font's worst case per character
  // The text is laid out at the origin in font pixels; position and scale are applied below, and
  // `colour` is used there instead of the vertex colours.
  const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, vertices.data(),
                                        static_cast<int>(vertices.size() * sizeof(Vertex)));
  for (int q = 0; q < quads; ++q) {
    const Vertex* v = &vertices[static_cast<size_t>(q) * 4];
    // Vertices 0 and 2 of a quad are its opposite corners, top-left and bottom-right.
    const int x0 = static_cast<int>(std::lround(v[0].x)), y0 = static_cast<int>(std::lround(v[0].y));
    const int x1 = static_cast<int>(std::lround(v[2].x)), y1 = static_cast<int>(std::lround(v[2].y));
    // At scale 2 and left 10, a quad from x 3 to 4 fills two columns starting at 16.
    frame.fill(left + x0 * scale, top + y0 * scale, (x1 - x0) * scale, (y1 - y0) * scale, colour);
  }
}

}  // namespace host
