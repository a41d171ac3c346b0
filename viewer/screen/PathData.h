#pragma once

#include <cstdint>
#include <vector>

#include "Geometry.h"

namespace krv {

// A hit region: a closed path in absolute coordinates, rebuilt by the painter at every paint.
struct TPathData {
    enum TKind : uint8_t { pkMoveTo, pkLineTo, pkQuadTo, pkClose };
    struct TElement {
        TKind kind = pkMoveTo;
        TPointF p;       // end point (unused for pkClose)
        TPointF ctrl{};  // control point of pkQuadTo
        bool operator==(const TElement&) const = default;
    };
    std::vector<TElement> fElements{};

    void MoveTo(TPointF p) { fElements.push_back({pkMoveTo, p, {}}); }
    void LineTo(TPointF p) { fElements.push_back({pkLineTo, p, {}}); }
    void QuadTo(TPointF ctrl, TPointF p) { fElements.push_back({pkQuadTo, p, ctrl}); }
    void ClosePath() { fElements.push_back({pkClose, {}, {}}); }
    bool operator==(const TPathData&) const = default;
};

}  // namespace krv
