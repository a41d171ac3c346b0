#pragma once

#include <optional>

namespace krv {

// The bar picture of a track (type 3) or progress (type 4) row, in pixels of an 80 x 20
// picture: a silver track from (8, 5) to (72, 15), blue from 8 to fillRight, and for a
// track the thumb from (thumbLeft, 2) to (thumbLeft + 8, 18). A row without a value gets
// the no-value picture: the track greyed, with neither fill nor thumb.
struct TBarGeometry {
    static constexpr double kWidth = 80, kHeight = 20;
    static constexpr double kTrackLeft = 8, kTrackRight = 72, kTrackTop = 5, kTrackBottom = 15;
    double fillRight = kTrackLeft;  // beyond the track's end for a value above the maximum
    bool thumb = false;
    double thumbLeft = 0;
    bool noValue = false;
    bool operator==(const TBarGeometry&) const = default;
};

// The picture for value v between min and max (kNoValue: none; a maximum without value
// counts as 100, a minimum as 0). The no-value picture when v has no value or is not a
// number, so that the bar never shows a level the row's "---" denies. Nothing (the old
// picture stays) when the range is not above 0. Positions are kept within the picture, so
// no infinite or huge number goes further.
std::optional<TBarGeometry> BarGeometry(int type, double v, double max, double min);

}  // namespace krv
