// Where this host points a needle: from its nonlinearity table and the value its callback
// returned. Directions are radians counter-clockwise on the screen (0 straight right, π/2
// straight up; y grows downward, so a point's direction from the pivot is atan2(-dy, dx)).
//
// Each row's direction is that of its `point` seen from the needle's `position`. The rows are
// stored clockwise, so from one row to the next the needle turns clockwise, by less than a full
// turn: the row directions are unwrapped into a falling sequence and never jump by 360 degrees.
// Between the two rows whose values enclose the value, the direction is interpolated linearly in
// value along that clockwise turn. Beyond the table's end values the needle rests on the end row
// (ascending and descending tables alike). A NaN value shows at the first row.
#pragma once

#include <vector>

#include "gauge_abi.h"

namespace host {

/// atan2(-(point.y - pivot.y), point.x - pivot.x), in (-π, π].
double pointDirection(gauge::PixelPoint pivot, gauge::PixelPoint point);

/// The rows' directions in stored order, unwrapped: each is the previous one minus the
/// clockwise turn to its point, a turn in [0, 2π).
std::vector<double> rowDirections(const gauge::NeedleElement& needle);

/// The needle's direction for `value`, as described above.
double needleDirection(const gauge::NeedleElement& needle, double value);

}  // namespace host
