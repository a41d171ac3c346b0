/*
 * Builds the hit regions that a paint stores on objects and finds which objects contain a clicked
 * point. HitRegionOf chooses no region, the box or the ellipse using the paint-rule tests.
 * BoxRegion and EllipseRegion map the box corners through the given matrix. PathContains flattens
 * a stored path into closed polygons and combines their even-odd tests, and HitCandidates applies
 * it to each object's region from the last paint.
 */
#include "HitRegion.h"

#include <vector>

#include "PaintRules.h"

namespace krv {

namespace {

// Segments per quadratic curve when a path is flattened for the inside test.
constexpr int kCurveSteps = 16;

// t = 0 gives a, t = 1 gives b, and t = 0.5 gives the midpoint.
TPointF Lerp(TPointF a, TPointF b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Even-odd crossing test of one closed polygon.
bool Crossings(const std::vector<TPointF>& poly, TPointF p) {
    bool inside = false;
    const size_t n = poly.size();
    // j trails i and starts at the last point, so the closing edge from the last point back to the
    // first is tested too.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const TPointF a = poly[i];
        const TPointF b = poly[j];
        // An edge counts when it straddles the horizontal line through p and meets it right of p.
        // Example: for square (0,0)-(10,10) and p (5,5), only the x = 10 edge counts, so p is
        // inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

}  // namespace

TPathData BoxRegion(const TJDrawObject1& o, const TMatrix& m) {
    const float r = o.fLeft + o.fWidth;
    const float b = o.fTop + o.fHeight;
    TPathData path;
    path.MoveTo(TransformPoint(m, {o.fLeft, o.fTop}));
    path.LineTo(TransformPoint(m, {r, o.fTop}));
    path.LineTo(TransformPoint(m, {r, b}));
    path.LineTo(TransformPoint(m, {o.fLeft, b}));
    path.ClosePath();
    return path;
}

TPathData EllipseRegion(const TJDrawObject1& o, const TMatrix& m) {
    const float l = o.fLeft;
    const float t = o.fTop;
    const float r = o.fLeft + o.fWidth;
    const float b = o.fTop + o.fHeight;
    const float cx = o.fLeft + o.fWidth / 2;
    const float cy = o.fTop + o.fHeight / 2;
    auto map = [&m](float x, float y) { return TransformPoint(m, {x, y}); };
    TPathData path;
    path.MoveTo(map(cx, t));
    path.QuadTo(map(r, t), map(r, cy));
    path.QuadTo(map(r, b), map(cx, b));
    path.QuadTo(map(l, b), map(l, cy));
    path.QuadTo(map(l, t), map(cx, t));
    path.ClosePath();
    return path;
}

std::optional<TPathData> HitRegionOf(const TJDrawObject1& o, const TMatrix& m) {
    // Geometry that is not finite gets no region, so the object cannot be clicked.
    if (!GeometryFinite(o)) return std::nullopt;
    if (TakesFastRoute(o)) {
        if (ActiveBrush(o).fBkColorEnable == 0) return std::nullopt;
        return o.fMode == mdCircle ? EllipseRegion(o, m) : BoxRegion(o, m);
    }
    if (!FullRouteDraws(o) || !FullRouteFills(o)) return std::nullopt;
    return BoxRegion(o, m);
}

bool PathContains(const TPathData& path, TPointF p) {
    // Each figure is closed implicitly, as a fill would close it.
    bool inside = false;
    std::vector<TPointF> figure;
    TPointF last;
    auto endFigure = [&] {
        if (figure.size() >= 3 && Crossings(figure, p)) inside = !inside;
        figure.clear();
    };
    for (const TPathData::TElement& e : path.fElements) {
        switch (e.kind) {
            case TPathData::pkMoveTo:
                endFigure();
                figure.push_back(e.p);
                break;
            case TPathData::pkLineTo:
                figure.push_back(e.p);
                break;
            case TPathData::pkQuadTo:
                // Curve points come from nested interpolation. s starts above 0 because the start
                // point is already in the figure, and it ends exactly on e.p.
                for (int i = 1; i <= kCurveSteps; ++i) {
                    const float s = static_cast<float>(i) / kCurveSteps;
                    figure.push_back(Lerp(Lerp(last, e.ctrl, s), Lerp(e.ctrl, e.p, s), s));
                }
                break;
            case TPathData::pkClose:
                endFigure();
                break;
        }
        // last is where the next curve starts, and a close does not move it.
        if (e.kind != TPathData::pkClose) last = e.p;
    }
    endFigure();
    return inside;
}

std::vector<TJDrawObject1*> HitCandidates(const TScreenPage& page, TPointF p) {
    std::vector<TJDrawObject1*> out;
    // Reverse order puts later, topmost objects first; objects without a stored region are passed
    // over.
    for (auto it = page.fItems.rbegin(); it != page.fItems.rend(); ++it) {
        TJDrawObject1& o = **it;
        if (o.fPathData && PathContains(*o.fPathData, p)) out.push_back(&o);
    }
    return out;
}

}  // namespace krv
