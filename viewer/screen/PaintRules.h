#pragma once

#include <cstdint>

#include "DrawObject.h"
#include "Geometry.h"

namespace krv {

// Rules of the painter that need no canvas: which route an object takes, its opacity, its
// stroke, the sizes of its brush bitmap and font.

// The active element of each attribute list (element 0 should an index ever be invalid).
const TLineAttrb& ActiveLine(const TJDrawObject1& o);
const TBrushAttrb& ActiveBrush(const TJDrawObject1& o);
const TTextAttrb& ActiveText(const TJDrawObject1& o);

// p = 1 - fTransparency / 100 in single precision, kept within 0 .. 1.
float Opacity(const TJDrawObject1& o);

// The level fill counts only when fEnable is exactly 1.
bool LevelFillOn(const TJDrawObject1& o);

// A plain unrotated closed shape with at most a background colour and an outline.
bool TakesFastRoute(const TJDrawObject1& o);

// The full route draws an ellipse, or a shape of at least two points.
bool FullRouteDraws(const TJDrawObject1& o);
// A closed object of the full route with a non-zero box (a NaN counts as non-zero).
bool FullRouteFills(const TJDrawObject1& o);

// Box, angle and points are all finite numbers; the painter skips any other object.
bool GeometryFinite(const TJDrawObject1& o);

enum class TDash : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot };
TDash DashOfStyle(int32_t lineStyle);

// Style 5 means no outline; a width of 0 or less draws none either.
bool OutlineDrawn(const TLineAttrb& line);
// The shadow's black outline ignores style 5 but still needs a width.
bool ShadowOutlineDrawn(const TLineAttrb& line);

// Shadow fill: the colour's RGB and an alpha from the shadow's own transparency; the alpha
// keeps only the low byte of the computed value, as a 32-bit shift would.
uint32_t ShadowFillColor(const TShadow& s);

// Side of the brush bitmap for a box side: trunc(|side| + 0.999999), at least 1.
int32_t BrushBitmapSide(float side);

// Font size in page units: points at 96 dots per inch, truncated; at least 1.
int32_t TextPixelSize(int32_t points);

// Rotation by deg degrees (clockwise on the screen) about c, in page units.
TMatrix RotationAbout(float deg, TPointF c);

}  // namespace krv
