/*
 * Reduces a canvas to palette indices in three passes: it gathers the colours of the inside
 * pixels, has libimagequant choose a palette and remap them, then writes the results back to their
 * places. The list of pixel positions and the list of colours run in parallel, which is how a
 * remapped index finds its pixel again. Index 0 is kept out of the library's hands, and a last
 * optional step gives it to the darkest interior pixels.
 */
#include "indexed_bitmap.h"

#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace artwork {

namespace {

// One deleter serves all three handle types, so an exception from Check still frees what was
// created before it.
struct LiqDeleter {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
  void operator()(liq_image* p) const { liq_image_destroy(p); }
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};
template <class T>
using LiqPtr = std::unique_ptr<T, LiqDeleter>;

void Check(liq_error e, const char* what) {
  if (e != LIQ_OK) throw std::runtime_error(std::string("libimagequant: ") + what + " failed (" + std::to_string(e) + ")");
}

// Weighted brightness times 1000, kept in integers so that comparisons are exact.
int Luminance(Rgb c) { return 299 * c.r + 587 * c.g + 114 * c.b; }

}  // namespace

IndexedBitmap Quantise(const Canvas& canvas, SurroundRule rule) {
  // Parallel k-means sums in an order that depends on the threads; one thread keeps it fixed.
  omp_set_num_threads(1);

  const int w = canvas.width();
  const int h = canvas.height();
  std::vector<int> insidePixels;
  std::vector<liq_color> colours;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!canvas.inside(x, y)) continue;
      const Rgb c = canvas.colour(x, y);
      insidePixels.push_back(y * w + x);
      colours.push_back({c.r, c.g, c.b, 255});
    }
  }
  if (colours.empty()) throw std::runtime_error("the drawn shape is empty");

  // The inside pixels in one row: the palette is chosen for them alone.
  LiqPtr<liq_attr> attr(liq_attr_create());
  // One entry fewer than the palette holds, which leaves room for the surround at index 0.
  Check(liq_set_max_colors(attr.get(), 255), "set_max_colors");
  Check(liq_set_speed(attr.get(), 1), "set_speed");
  Check(liq_set_quality(attr.get(), 0, 100), "set_quality");
  // The image refers to the colours without copying them, so that vector must stay unchanged and
  // outlive it.
  LiqPtr<liq_image> image(
      liq_image_create_rgba(attr.get(), colours.data(), static_cast<int>(colours.size()), 1, 0));
  if (!image) throw std::runtime_error("libimagequant: image_create failed");
  liq_result* raw = nullptr;
  Check(liq_image_quantize(image.get(), attr.get(), &raw), "quantize");
  LiqPtr<liq_result> result(raw);
  Check(liq_set_dithering_level(result.get(), 0.0f), "set_dithering_level");
  std::vector<uint8_t> remapped(colours.size());
  Check(liq_write_remapped_image(result.get(), image.get(), remapped.data(), remapped.size()),
        "write_remapped_image");
  // Read after remapping, which may still adjust the palette; the entries belong to the result and
  // live as long as it does.
  const liq_palette* found = liq_get_palette(result.get());

  IndexedBitmap out;
  out.width = w;
  out.height = h;
  out.pixels.assign(static_cast<size_t>(w) * h, 0);
  out.palette[0] = canvas.surround();
  const Rgb nudged = {static_cast<uint8_t>(std::min(255, canvas.surround().r + 1)),
                      static_cast<uint8_t>(std::min(255, canvas.surround().g + 1)),
                      static_cast<uint8_t>(std::min(255, canvas.surround().b + 1))};
  // Entries the library did not fill repeat its first colour. An entry equal to the surround moves
  // one step up per channel, so beside a black surround it becomes {1, 1, 1}.
  for (unsigned i = 0; i < 255; ++i) {
    Rgb c = i < found->count ? Rgb{found->entries[i].r, found->entries[i].g, found->entries[i].b}
                             : Rgb{found->entries[0].r, found->entries[0].g, found->entries[0].b};
    if (c == canvas.surround()) c = nudged;
    out.palette[i + 1] = c;
  }
  for (size_t k = 0; k < insidePixels.size(); ++k) {
    // The shift matches the palette's: library index 0 becomes 1 and 254 becomes 255, which still
    // fits a byte.
    out.pixels[insidePixels[k]] = static_cast<uint8_t>(remapped[k] + 1);
  }

  if (rule.darkestInsideAsSurround > 0) {
    // Candidates lie wholly inside the shape, so that they read as shadows within the drawing
    // and not as a dent in its outline.
    const auto interior = [&](int p) {
      const int x = p % w, y = p / w;
      return x > 0 && y > 0 && x < w - 1 && y < h - 1 && canvas.inside(x - 1, y) && canvas.inside(x + 1, y) &&
             canvas.inside(x, y - 1) && canvas.inside(x, y + 1);
    };
    // Holds positions in the parallel lists, not pixel numbers.
    std::vector<int> order;
    for (size_t k = 0; k < insidePixels.size(); ++k) {
      if (interior(insidePixels[k])) order.push_back(static_cast<int>(k));
    }
    // Stable, so equally dark pixels keep their row order and the same ones are picked on each
    // run.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const liq_color& ca = colours[a];
      const liq_color& cb = colours[b];
      return Luminance({ca.r, ca.g, ca.b}) < Luminance({cb.r, cb.g, cb.b});
    });
    // A shape with fewer interior pixels than asked for gives up all of them.
    const int n = std::min<int>(rule.darkestInsideAsSurround, static_cast<int>(order.size()));
    for (int k = 0; k < n; ++k) out.pixels[insidePixels[order[k]]] = 0;
  }
  return out;
}

}  // namespace artwork
