/*
 * Maps one point through a canvas transformation, treating points as row vectors.
 */
#include "Geometry.h"

namespace krv {

TPointF TransformPoint(const TMatrix& m, TPointF p) {
    return {m.m11 * p.x + m.m21 * p.y + m.m31, m.m12 * p.x + m.m22 * p.y + m.m32};
}

}  // namespace krv
