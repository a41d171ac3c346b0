#pragma once

#include <cstdint>
#include <vector>

#include "DrawObject.h"
#include "Geometry.h"

namespace krv {

// The shape of one arrow head, in page units, before the object's rotation.
struct TArrowHead {
    enum TKind : uint8_t {
        hkNone,         // nothing to draw
        hkFillPolygon,  // filled in the line colour, no outline
        hkFillCircle,   // filled circle
        hkStrokePath,   // open path stroked with the line's own stroke
    };
    TKind kind = hkNone;
    std::vector<TPointF> points{};
    TPointF centre{};
    float radius = 0;
};

// Head of kind 1..7 at P, the line coming from its neighbour Q; lw is the line width.
// Kinds that need a direction (1, 2, 6, 7) give nothing when P and Q coincide; the upright
// kinds 3, 4 and 5 are drawn there all the same.
TArrowHead ArrowHeadOf(int32_t kind, TPointF P, TPointF Q, int32_t lw);

// The head at the first (atStart) or last point of the object's points; nothing with fewer
// than two points.
TArrowHead ArrowHeadAt(const TJDrawObject1& o, int32_t kind, bool atStart, int32_t lw);

}  // namespace krv
