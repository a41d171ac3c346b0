/*
 * Turns a level fill's value, maximum and minimum into a fraction, and that fraction with a
 * direction into the part of the box that keeps its fill. For example, value 50, maximum 100 and
 * minimum 0 give r = 0.5; with direction 0 and H = 40 the fill runs from y = 20 to 40. A negative
 * r, such as -0.5, puts y0 at 60, which is clamped to 40, so the region is empty.
 */
#include "LevelFill.h"

#include <algorithm>
#include <cmath>

namespace krv {

std::optional<float> LevelRatio(const std::array<float, 3>& val) {
    const float value = val[0];
    const float max = val[1];
    const float min = val[2];
    if (std::isnan(value) || std::isnan(max) || std::isnan(min)) return std::nullopt;
    // Equal bounds would divide by zero, so the value alone decides between full and empty.
    if (max == min) return value >= max ? 1.0f : 0.0f;
    const float r = (value - min) / (max - min);
    // Infinite values can still give a NaN here, for example when value and minimum are both
    // infinite.
    if (std::isnan(r)) return std::nullopt;
    return std::clamp(r, -1.0f, 1.0f);
}

TLevelRegion LevelRegionOf(int32_t dir, float r, float W, float H) {
    TLevelRegion g;
    W = std::fabs(W);
    H = std::fabs(H);
    auto rect = [&](float x0, float y0, float x1, float y1) {
        // Parts beyond the box keep nothing more; a region turned inside out keeps nothing.
        g.x0 = std::clamp(x0, 0.0f, W);
        g.y0 = std::clamp(y0, 0.0f, H);
        g.x1 = std::clamp(x1, 0.0f, W);
        g.y1 = std::clamp(y1, 0.0f, H);
        g.kind = g.x1 > g.x0 && g.y1 > g.y0 ? TLevelRegion::lrRect : TLevelRegion::lrEmpty;
    };
    switch (dir) {
        case 0:
            rect(0, (1 - r) * H, W, H);
            break;
        case 1:
            rect(0, 0, W, r * H);
            break;
        case 2:
            rect(0, 0, r * W, H);
            break;
        case 3:
            rect((1 - r) * W, 0, W, H);
            break;
        case 4:
        case 5:
            // A zero ratio keeps no sector. A negative ratio flips the sign of the sweep.
            if (r == 0) break;
            g.kind = TLevelRegion::lrPie;
            g.startDeg = -90;
            g.sweepDeg = (dir == 4 ? -360.0f : 360.0f) * r;
            break;
        default:
            break;
    }
    return g;
}

}  // namespace krv
