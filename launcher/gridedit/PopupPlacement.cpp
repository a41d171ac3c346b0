/*
 * Sizes a drop-down list from its item count, and puts a popup below its editor or, when the
 * screen has no room there, above it.
 */
#include "PopupPlacement.h"

#include <algorithm>

namespace krv {

int PopListHeight(int itemHeight, int count) {
    // One row is added for the items and the total is capped: 3 items of height 11 give 4 rows,
    // 44; 20 items give 11 rows, 121.
    return itemHeight * std::min(std::max(count, 0) + 1, kPopListMaxRows);
}

int PopupTop(int editorTop, int editorHeight, int popupHeight, int screenBottom) {
    int y = editorTop + editorHeight;
    if (screenBottom < y + popupHeight) y = editorTop - popupHeight;
    return y;
}

}  // namespace krv
