#include "BarPicture.h"

#include <algorithm>
#include <cmath>

#include "SVVal1.h"

namespace krv {

std::optional<TBarGeometry> BarGeometry(int type, double v, double max, double min) {
    if (max == kNoValue) max = 100;
    if (min == kNoValue) min = 0;
    if (v == kNoValue || std::isnan(v)) {
        TBarGeometry none;
        none.noValue = true;
        return none;
    }
    const double range = max - min;
    if (!(range > 0)) return std::nullopt;
    const double x = (v - min) * 64 / range;  // may be infinite: clamped below
    if (std::isnan(x)) return std::nullopt;
    TBarGeometry g;
    // Below the minimum nothing is blue; above the maximum the blue runs past the track.
    g.fillRight =
        std::clamp(x + TBarGeometry::kTrackLeft, TBarGeometry::kTrackLeft, TBarGeometry::kWidth);
    if (type == 3) {
        g.thumb = true;
        g.thumbLeft = std::clamp(x + 4, -8.0, TBarGeometry::kWidth);
    }
    return g;
}

}  // namespace krv
