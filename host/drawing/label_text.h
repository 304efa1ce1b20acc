// Short labels on pictures, in stb_easy_font's built-in bitmap font (ASCII, about 6 pixels a
// character and 7 tall at scale 1), each font pixel drawn as a scale × scale square.
#pragma once

#include <string>

#include "drawing/frame.h"

namespace host {

int textWidth(const std::string& text, int scale);
int textHeight(int scale);  // of one line, from its top to the font's baseline
/// Draws one line of text with its top-left corner at (left, top), clipped to the frame.
void drawText(Frame& frame, int left, int top, const std::string& text, Rgba colour, int scale);

}  // namespace host
