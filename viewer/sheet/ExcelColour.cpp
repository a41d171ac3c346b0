/*
 * Converts an RGB colour to hue, lightness and saturation in doubles, shifts the lightness by the
 * tint and converts back. Greys skip the hue step entirely.
 */
#include "ExcelColour.h"

#include <algorithm>
#include <cmath>

namespace krv {

namespace {

// Callers pass h ± 1/3 with h in [0, 1), so one wrap brings any value back into 0..1.
double HueToChannel(double m1, double m2, double h) {
    if (h < 0) h += 1.0;
    if (h > 1) h -= 1.0;
    if (h < 1.0 / 6.0) return m1 + (m2 - m1) * h * 6.0;
    if (h < 0.5) return m2;
    if (h < 2.0 / 3.0) return m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6.0;
    return m1;
}

uint32_t Byte(double v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

uint32_t TintColour(uint32_t rgb, double tint) {
    // A zero or non-finite tint returns the colour unchanged, apart from the dropped top byte.
    if (!std::isfinite(tint) || tint == 0.0) return rgb & 0xFFFFFFu;
    tint = std::clamp(tint, -1.0, 1.0);
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0,
                 b = (rgb & 0xFF) / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    double l = (hi + lo) / 2.0, h = 0.0, s = 0.0;
    // Computed without integer steps: the tinted shades spreadsheet programs show come out
    // exactly this way (integer HLS in 0..240 gets a channel wrong).
    if (hi > lo) {
        const double d = hi - lo;
        s = l <= 0.5 ? d / (hi + lo) : d / (2.0 - hi - lo);
        if (hi == r)
            h = (g - b) / d;
        else if (hi == g)
            h = 2.0 + (b - r) / d;
        else
            h = 4.0 + (r - g) / d;
        h /= 6.0;
        if (h < 0) h += 1.0;
    }
    // Examples: l = 0.5 with tint 0.4 becomes 0.5 × 0.6 + 0.4 = 0.7, and with tint -0.25 it
    // becomes 0.375.
    l = tint < 0 ? l * (1.0 + tint) : l * (1.0 - tint) + tint;
    // Grey stays grey: black with tint 0.25 gets l = 0.25, channel 63.75, rounded to 64, giving
    // 0x404040.
    if (s == 0.0) {
        const uint32_t v = Byte(l);
        return (v << 16) | (v << 8) | v;
    }
    const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s, m1 = 2.0 * l - m2;
    return (Byte(HueToChannel(m1, m2, h + 1.0 / 3.0)) << 16) |
           (Byte(HueToChannel(m1, m2, h)) << 8) | Byte(HueToChannel(m1, m2, h - 1.0 / 3.0));
}

}  // namespace krv
