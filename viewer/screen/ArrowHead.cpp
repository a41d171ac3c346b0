/*
 * Builds the shape of an arrow head at one end of a line from that end point P and its neighbour
 * Q. The unit vector u points from Q out past P, n is perpendicular to it, and each kind places
 * its points along these two axes at distances that grow with the line width. ArrowHeadAt picks
 * the first or last two points of an object and passes them to ArrowHeadOf. An unknown kind, or a
 * directed kind without a direction, leaves the head at hkNone.
 */
#include "ArrowHead.h"

#include <algorithm>
#include <cmath>

namespace krv {

namespace {

TPointF Add(TPointF a, TPointF b) {
    return {a.x + b.x, a.y + b.y};
}
TPointF Scale(TPointF a, float s) {
    return {a.x * s, a.y * s};
}

}  // namespace

TArrowHead ArrowHeadOf(int32_t kind, TPointF P, TPointF Q, int32_t lw) {
    TArrowHead h;
    // Widths from a file can be anything; beyond this the sizes would overflow.
    lw = std::clamp(lw, -1000000, 1000000);
    const float dx = P.x - Q.x;
    const float dy = P.y - Q.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // False when P equals Q, and also when the squared length overflows to infinity or is NaN,
    // since NaN > 0 is false.
    const bool hasDirection = len > 0 && std::isfinite(len);
    // u points out of the line at P; n is u turned a quarter clockwise on the screen.
    const TPointF u = hasDirection ? TPointF{dx / len, dy / len} : TPointF{};
    const TPointF n{-u.y, u.x};
    // Integer division truncates: lw = 1 gives 15 / 2 = 7, the half-size of kinds 3, 4 and 7; the
    // clamp above keeps 3 * (lw + 4) inside int32.
    const int32_t c = (3 * (lw + 4)) / 2;
    const auto cf = static_cast<float>(c);
    switch (kind) {
        case 1: {
            if (!hasDirection) break;
            const auto a = static_cast<float>(lw + 7);
            const auto b = static_cast<float>(lw + 6);
            // The tip lies a beyond P and the base a behind P, so P sits midway along the
            // triangle: lw = 1 gives the tip 8 ahead, the base 8 behind and a half-width of 7.
            const TPointF tip = Add(P, Scale(u, a));
            const TPointF base = Add(tip, Scale(u, -2 * a));
            h.kind = TArrowHead::hkFillPolygon;
            h.points = {tip, Add(base, Scale(n, b)), Add(base, Scale(n, -b))};
            break;
        }
        case 2:
        case 6: {
            if (!hasDirection) break;
            const auto a = static_cast<float>(lw + 5);
            const auto b = static_cast<float>(lw + 4);
            const TPointF base = Add(P, Scale(u, -2 * a));
            h.kind = TArrowHead::hkStrokePath;
            // An open V with its apex at P and wings 2a back and b to each side (lw = 1: 12 back,
            // 5 aside); kind 6 keeps only the first wing.
            h.points = {Add(base, Scale(n, -b)), P};
            if (kind == 2) h.points.push_back(Add(base, Scale(n, b)));
            break;
        }
        case 3:
            h.kind = TArrowHead::hkFillPolygon;
            // Upright diamond with corners c above, left, below and right of P, whatever the
            // line's direction.
            h.points = {{P.x, P.y - cf}, {P.x - cf, P.y}, {P.x, P.y + cf}, {P.x + cf, P.y}};
            break;
        case 4:
            h.kind = TArrowHead::hkFillPolygon;
            h.points = {{P.x - cf, P.y - cf},
                        {P.x + cf, P.y - cf},
                        {P.x + cf, P.y + cf},
                        {P.x - cf, P.y + cf}};
            break;
        case 5:
            h.kind = TArrowHead::hkFillCircle;
            h.centre = P;
            // Unlike the other sizes this does not go through c: lw = 1 gives radius 10.
            h.radius = static_cast<float>(lw + 9);
            break;
        case 7:
            if (!hasDirection) break;
            h.kind = TArrowHead::hkFillPolygon;
            // The same diamond as kind 3, but turned with the line: corners c along -n, -u, +n and
            // +u.
            h.points = {Add(P, Scale(n, -cf)), Add(P, Scale(u, -cf)), Add(P, Scale(n, cf)),
                        Add(P, Scale(u, cf))};
            break;
        default:
            break;
    }
    return h;
}

TArrowHead ArrowHeadAt(const TJDrawObject1& o, int32_t kind, bool atStart, int32_t lw) {
    const size_t n = o.fPoints.size();
    if (n < 2) return {};
    // The end head takes the last point and the one before it as neighbour.
    return atStart ? ArrowHeadOf(kind, o.fPoints[0], o.fPoints[1], lw)
                   : ArrowHeadOf(kind, o.fPoints[n - 1], o.fPoints[n - 2], lw);
}

}  // namespace krv
