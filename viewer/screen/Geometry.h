#pragma once

namespace krv {

// A point in page units (or, for hit regions, in absolute coordinates).
struct TPointF {
    float x = 0;
    float y = 0;
    bool operator==(const TPointF&) const = default;
};

// Affine transformation of a canvas; points are row vectors:
// x' = m11*x + m21*y + m31, y' = m12*x + m22*y + m32.
struct TMatrix {
    float m11 = 1, m12 = 0;
    float m21 = 0, m22 = 1;
    float m31 = 0, m32 = 0;
};

// Maps a point through the canvas's current transformation.
TPointF TransformPoint(const TMatrix& m, TPointF p);

}  // namespace krv
