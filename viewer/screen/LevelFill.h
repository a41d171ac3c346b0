#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace krv {

// Fraction r = (value - minimum) / (maximum - minimum) of a level fill from fVal (value,
// maximum, minimum), in single precision and kept within -1 .. 1, which draws the same as
// any value beyond. With maximum = minimum r is 1 when value >= maximum, else 0. Nothing
// when a value is not a number (the fill then disappears).
std::optional<float> LevelRatio(const std::array<float, 3>& val);

// The part of a level-filled box (W x H page units, origin at its top-left) that keeps
// its fill. Angles are in degrees, clockwise on the screen, 0 along +x.
struct TLevelRegion {
    enum TKind : uint8_t { lrEmpty, lrRect, lrPie };
    TKind kind = lrEmpty;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // lrRect, inside the box
    float startDeg = 0, sweepDeg = 0;      // lrPie about the centre of the box
};

// Directions: 0 from the bottom, 1 from the top, 2 from the left, 3 from the right, 4 a
// sector from straight up turning counter-clockwise, 5 clockwise; others keep nothing.
TLevelRegion LevelRegionOf(int32_t dir, float r, float W, float H);

}  // namespace krv
