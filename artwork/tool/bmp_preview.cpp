// bmp_preview IN.bmp OUT.png [SCALE]: a PNG of an 8-bit bitmap, enlarged SCALE times (default 1),
// with palette index 0 shown as magenta when SCALE is given, to see the surround at a glance.
#include "bmp_file.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: bmp_preview IN.bmp OUT.png [SCALE]\n");
    return 2;
  }
  try {
    const artwork::IndexedBitmap b = artwork::ReadBmp(argv[1]);
    const int scale = argc == 4 ? std::atoi(argv[3]) : 1;
    const bool markSurround = argc == 4;
    if (scale < 1 || scale > 32) throw std::runtime_error("SCALE must be 1 to 32");
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, b.width * scale, b.height * scale);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < b.height * scale; ++y) {
      for (int x = 0; x < b.width * scale; ++x) {
        const int i = b.at(x / scale, y / scale);
        const artwork::Rgb c = (markSurround && i == 0) ? artwork::Rgb{255, 0, 255} : b.palette[i];
        auto* p = reinterpret_cast<uint32_t*>(data + y * stride) + x;
        *p = (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
      }
    }
    cairo_surface_mark_dirty(s);
    if (cairo_surface_write_to_png(s, argv[2]) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("PNG not written");
    cairo_surface_destroy(s);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bmp_preview: %s\n", e.what());
    return 1;
  }
  return 0;
}
