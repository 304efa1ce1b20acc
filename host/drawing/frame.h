// An RGBA picture as the host composes it: 8 bits per channel, straight (not premultiplied)
// alpha, rows top-down, x growing right and y growing down, pixel (x, y) covering the square
// [x, x+1) × [y, y+1). Alpha 0 means nothing was drawn there.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

/// The dark ground that panels and contact sheets are drawn on.
constexpr Rgba kPanelColour = {30, 32, 36, 255};

/// The pixels [left, left+width) × [top, top+height); empty when a side is 0 or less.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  int right() const { return left + width; }
  int bottom() const { return top + height; }
  bool operator==(const Rect&) const = default;
};

/// The smallest rectangle holding both; an empty one adds nothing.
Rect unite(const Rect& a, const Rect& b);
/// The pixels that both hold (an empty rectangle when none).
Rect intersect(const Rect& a, const Rect& b);
/// `rect` moved by (dx, dy).
Rect moved(const Rect& rect, int dx, int dy);

class Frame {
 public:
  Frame() = default;
  Frame(int width, int height, Rgba fill = {0, 0, 0, 0});
  /// Makes the frame width × height, every pixel `fill`, keeping its storage where it suffices
  /// (large allocations are slow under Wine: each page is faulted in afresh).
  void reset(int width, int height, Rgba fill = {0, 0, 0, 0});

  int width() const { return width_; }
  int height() const { return height_; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Rect area() const { return {.left = 0, .top = 0, .width = width_, .height = height_}; }
  Rgba& at(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  const Rgba& at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  /// width × height × 4 bytes, R, G, B, A per pixel.
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(pixels_.data()); }

  /// Writes the pixels of `area` (inside the frame) as 32-bit words 0xAARRGGBB, the pixel order
  /// of a Windows 32-bit DIB: pixel (x, y) to rows[y × rowLength + x].
  void copyAsBgra(const Rect& area, uint32_t* rows, int rowLength) const;

  /// Composites a colour (channels 0..255) with coverage `alpha` (0..1) over pixel (x, y)
  /// ("over": the pixel keeps what shows through); points outside the frame are ignored.
  void blend(int x, int y, float r, float g, float b, float alpha);
  /// Composites all of `picture` over this frame with its top-left corner at (left, top),
  /// clipped to this frame.
  void compose(const Frame& picture, int left, int top) { compose(picture, left, top, area()); }
  /// The same, only for the pixels of this frame within `within`: each pixel comes out as the
  /// whole composition makes it, so a changed part can be composed again on its own.
  void compose(const Frame& picture, int left, int top, const Rect& within);
  /// Fills the rectangle [left, left+width) × [top, top+height), clipped, with `colour`.
  void fill(int left, int top, int width, int height, Rgba colour);
  void fill(const Rect& rect, Rgba colour) { fill(rect.left, rect.top, rect.width, rect.height, colour); }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgba> pixels_;
};
static_assert(sizeof(Rgba) == 4);

}  // namespace host
