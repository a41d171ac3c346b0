#pragma once

#include <optional>
#include <vector>

#include "Geometry.h"

namespace krv {

// The curve of an arc line through its first three points P0, P1, P2: two cubic pieces
// P0 -(P0, c1)-> P1 -(P1, c2)-> P2 with c1 = P1 + (P0 - P2) / 4 and c2 = P1 + (P2 - P0) / 4,
// so that it passes through all three and runs parallel to P0->P2 at P1.
struct TArcCurve {
    bool curved = false;  // false: a straight line from p0 to p2 (only two points)
    TPointF p0, c1, p1, c2, p2;
};

// Nothing with fewer than two points; two points give a straight line.
std::optional<TArcCurve> ArcCurveOf(const std::vector<TPointF>& points);

}  // namespace krv
