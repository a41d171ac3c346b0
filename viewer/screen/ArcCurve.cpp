/*
 * Two points give a straight line; three or more give two cubic pieces through the first three,
 * the rest unused: P0 (0,0), P1 (4,6), P2 (8,4) give c1 (2,5) and c2 (6,7).
 */
#include "ArcCurve.h"

namespace krv {

std::optional<TArcCurve> ArcCurveOf(const std::vector<TPointF>& points) {
    if (points.size() < 2) return std::nullopt;
    TArcCurve a;
    a.p0 = points[0];
    if (points.size() == 2) {
        a.p2 = points[1];
        return a;
    }
    a.curved = true;
    a.p1 = points[1];
    a.p2 = points[2];
    const float qx = (a.p2.x - a.p0.x) / 4;
    const float qy = (a.p2.y - a.p0.y) / 4;
    a.c1 = {a.p1.x - qx, a.p1.y - qy};
    a.c2 = {a.p1.x + qx, a.p1.y + qy};
    return a;
}

}  // namespace krv
