/*
 * Pen helpers: splitting a caption into its shown text and decimal count, looking up a pen colour
 * in a ten-entry palette, and rounding a value through single precision.
 */
#include "TrendItem.h"

#include <algorithm>
#include <array>

namespace krv {

void SetCaption(TTrendItem& pen, const std::string& text) {
    pen.fCaption0 = text;
    // Example: "Flow; 3" gives fCaption1 "Flow" and 3. "Flow" gives kNoDecimals, and "Flow;" or
    // "Flow;x" gives 0.
    const size_t semi = text.find(';');
    if (semi == std::string::npos) {
        pen.fCaption1 = text;
        pen.fiZeroP = kNoDecimals;
        return;
    }
    pen.fCaption1 = text.substr(0, semi);
    size_t i = semi + 1;
    while (i < text.size() && text[i] == ' ') ++i;
    int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Any count above the general format's need means the same; never overflow.
        n = std::min<int64_t>(n * 10 + (text[i] - '0'), 1000000);
    }
    pen.fiZeroP = static_cast<int32_t>(n);
}

uint32_t PenColor(int32_t index) {
    static constexpr std::array<uint32_t, 10> kPalette = {
        0xFFC00000, 0xFFFF0000, 0xFFFFC000, 0xFFFFFF00, 0xFF92D050,
        0xFF00B050, 0xFF00B0F0, 0xFF0070C0, 0xFF002060, 0xFF7030A0,
    };
    // Index -1 returns the palette size (10), not a colour. Any other index outside 0..9 returns
    // the entry at index 2.
    if (index == -1) return static_cast<uint32_t>(kPalette.size());
    if (index < 0 || index >= static_cast<int32_t>(kPalette.size())) return kPalette[2];
    return kPalette[static_cast<size_t>(index)];
}

double ThroughSingle(double v) {
    // The value is rounded to the nearest float and widened again, so it compares equal to a value
    // that was stored as a float.
    return static_cast<double>(static_cast<float>(v));
}

}  // namespace krv
