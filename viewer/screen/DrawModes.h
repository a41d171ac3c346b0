#pragma once

#include <cstdint>

namespace krv {

// Shape of a drawing object.
enum TDrawMode : uint8_t {
    mdBlock = 0,    // rectangle of the box (also stored as five closed points)
    mdLine = 1,     // one line through the first two points
    mdPolygon = 2,  // polygon through the points
    mdLines = 3,    // polyline through the points
    mdCircle = 4,   // ellipse in the box
    mdArcLine = 5,  // curve through the points
};

// How the outline is drawn and whether the shape is filled.
enum TDrawMode2 : uint8_t {
    md2Lines = 0,    // open, not filled
    md2Close = 1,    // closed and filled
    md2ArcLine = 2,  // curve
};

// Text alignment inside the box, in the drawing layer's order.
enum class TTextAlign : uint8_t {
    Center = 0,
    Leading = 1,
    Trailing = 2,
};

}  // namespace krv
