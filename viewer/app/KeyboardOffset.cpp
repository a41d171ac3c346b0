/*
 * Geometry for lifting the form's content clear of an on-screen keyboard.
 */
#include "KeyboardOffset.h"

#include <algorithm>

namespace krv {

std::optional<double> KeyboardOffset(const TBox& focused, const TBox& keyboard) {
    const bool intersects = focused.left < keyboard.right && focused.right > keyboard.left &&
                            focused.top < keyboard.bottom && focused.bottom > keyboard.top;
    if (!intersects || !(keyboard.top < focused.bottom)) return std::nullopt;
    return focused.bottom - keyboard.top;
}

double LiftedContentBottom(double bottom, double clientHeight, double keyboardTop) {
    // A keyboard top of 0 or less, or NaN, leaves the bottom as it is.
    if (!(keyboardTop > 0)) return bottom;
    // With client height 800 and keyboard top 500, the bottom becomes at least 1100.
    return std::max(bottom, 2 * clientHeight - keyboardTop);
}

}  // namespace krv
