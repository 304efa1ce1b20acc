// The area-average resampler.
#include "drawing/area_average.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace host {

// Resampling is split in two: prepare works out the overlap weights of one axis and keeps them
// until the sizes change, then resample combines both axes for each target pixel. Shrinking 3
// pixels to 2 gives step 2, span 3 and weights {2, 1} and {1, 2}, with first {0, 1} and start {0,
// 2, 4}.
void AreaAverage::Axis::prepare(int fromSize, int toSize) {
  if (from == fromSize && to == toSize) return;
  from = fromSize;
  to = toSize;
  first.assign(toSize, 0);
  start.assign(toSize + 1, 0);
  weights.clear();
  // In units of 1 / (from × to / g): picture pixel i spans [i × to, (i + 1) × to) and
  // resampled pixel X spans [X × from, (X + 1) × from), each divided by g.
  const int g = std::gcd(fromSize, toSize);
  const int64_t step = toSize / g, span = fromSize / g;
  total = static_cast<double>(span);
  for (int x = 0; x < toSize; ++x) {
    const int64_t begin = x * span, end = begin + span;
    const int i0 = static_cast<int>(begin / step);
    first[x] = i0;
    start[x] = static_cast<int>(weights.size());
    for (int i = i0; i < fromSize && i * step < end; ++i)
      weights.push_back(static_cast<double>(std::min(end, (i + 1) * step) - std::max(begin, i * step)));
  }
  // The closing entry lets resample read the last pixel's weights as start[x] up to start[x + 1],
  // like the others.
  start[toSize] = static_cast<int>(weights.size());
}

void AreaAverage::resample(const Frame& from, Frame& to, const Rect& within) {
  across_.prepare(from.width(), to.width());
  down_.prepare(from.height(), to.height());
  const Rect target = intersect(within, to.area());
  const double whole = across_.total * down_.total;
  for (int y = target.top; y < target.bottom(); ++y)
    for (int x = target.left; x < target.right(); ++x) {
      // Sums of weight × alpha and weight × alpha × channel: whole numbers below 2^53, exact.
      double alpha = 0, r = 0, g = 0, b = 0;
      for (int k = down_.start[y], j = down_.first[y]; k < down_.start[y + 1]; ++k, ++j) {
        const Rgba* row = &from.at(0, j);
        double rowAlpha = 0, rowR = 0, rowG = 0, rowB = 0;
        for (int m = across_.start[x], i = across_.first[x]; m < across_.start[x + 1]; ++m, ++i) {
          const Rgba& p = row[i];
          // A transparent pixel adds nothing to the sums, but its weight still counts in `whole`,
          // so it lowers the resulting alpha.
          if (p.a == 0) continue;
          const double wa = across_.weights[m] * p.a;
          rowAlpha += wa, rowR += wa * p.r, rowG += wa * p.g, rowB += wa * p.b;
        }
        const double w = down_.weights[k];
        alpha += w * rowAlpha, r += w * rowR, g += w * rowG, b += w * rowB;
      }
      // One opaque pixel among four equal ones gives 255 / 4 + 0.5, cut to 64.
      const int a = static_cast<int>(alpha / whole + 0.5);
      if (a == 0) {
        to.at(x, y) = {0, 0, 0, 0};
        continue;
      }
      // Dividing by the alpha sum undoes the premultiplication; the branch above has already dealt
      // with a sum of zero.
      const auto channel = [alpha](double sum) { return static_cast<uint8_t>(std::min(sum / alpha + 0.5, 255.0)); };
      to.at(x, y) = {channel(r), channel(g), channel(b), static_cast<uint8_t>(std::min(a, 255))};
    }
}

}  // namespace host
