#pragma once

#include <cstdint>

namespace krv {

// A colour (0xRRGGBB) lightened (tint > 0) or darkened (tint < 0) as spreadsheet programs
// do for a colour's "tint": in HLS, the luminance L becomes L × (1 + tint) when darker,
// L × (1 − tint) + (1 − (1 − tint)) when lighter; tint is clamped to [-1, 1].
uint32_t TintColour(uint32_t rgb, double tint);

}  // namespace krv
