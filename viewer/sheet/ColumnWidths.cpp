/*
 * Converts stored character widths to whole pixels, capped at kMaxChars characters. Both functions
 * return 0 for unusable input, which callers can test for as no width.
 */
#include "ColumnWidths.h"

#include <algorithm>
#include <cmath>

namespace krv {

namespace {

// Far beyond any column a screen can show (Excel's limit is 255 characters).
constexpr double kMaxChars = 4096.0;

}  // namespace

int32_t StoredWidthPixels(double chars, double digitWidth) {
    if (!std::isfinite(chars) || chars <= 0.0 || !std::isfinite(digitWidth) || digitWidth <= 0)
        return 0;
    return static_cast<int32_t>(std::lround(std::min(chars, kMaxChars) * digitWidth));
}

int32_t DefaultWidthPixels(const TSheetColumns& sheet, double digitWidth) {
    if (!std::isfinite(digitWidth) || digitWidth <= 0) return 0;
    if (sheet.defaultChars && *sheet.defaultChars > 0.0)
        return StoredWidthPixels(*sheet.defaultChars, digitWidth);
    double base = sheet.baseChars;
    if (!std::isfinite(base) || base < 0.0) base = 8.0;
    base = std::min(base, kMaxChars);
    // Example: base 8.7 with a digit width of 7.434 gives trunc 8 × 7.434 + 5 = 64.47, which
    // rounds to 64.
    return static_cast<int32_t>(std::lround(std::trunc(base) * digitWidth + 5.0));
}

}  // namespace krv
