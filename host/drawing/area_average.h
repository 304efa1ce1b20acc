// Resampling a picture to another size by area average (a box filter): each pixel of the
// resampled picture is the average of the picture's pixels under its square, each weighted by
// the part of the square it covers, in premultiplied alpha, so colour is weighted by coverage
// and the transparent surround neither darkens nor lightens an edge. Shrunk, every picture
// pixel counts towards what shows (the fine marks of a dial fade instead of vanishing, as
// point sampling would drop them); enlarged, each picture pixel becomes a block, its edges
// averaged where they fall inside a pixel (at twice the size, exact 2 × 2 copies). The
// arithmetic is in whole numbers, so the same picture always gives the same pixels.
#pragma once

#include <vector>

#include "drawing/frame.h"

namespace host {

class AreaAverage {
 public:
  /// Resamples `from` to `to`'s size (to.width() × to.height(), neither 0), writing only the
  /// pixels of `to` within `within`. The weights are worked out once for a pair of sizes.
  void resample(const Frame& from, Frame& to, const Rect& within);

 private:
  /// The picture pixels under each resampled pixel along one axis, and their weights.
  struct Axis {
    int from = 0, to = 0;  // the sizes it was worked out for
    std::vector<int> first;  // per resampled pixel: the first picture pixel under it
    std::vector<int> start;  // per resampled pixel, and one past the last: where its weights begin
    std::vector<double> weights;  // whole numbers; those of one resampled pixel add up to `total`
    double total = 0;
    void prepare(int fromSize, int toSize);
  };
  Axis across_, down_;
};

}  // namespace host
