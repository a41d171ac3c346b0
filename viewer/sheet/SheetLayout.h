#pragma once

#include <cstdint>
#include <vector>

#include "WorkbookEngine.h"

namespace krv {

// The shown area of a sheet and where its rows and columns fall in pixels (96 dpi).
struct TSheetLayout {
    TCellRange area;
    // Right edges of the area's columns and bottom edges of its rows, from the area's
    // top-left corner; hidden ones take no room.
    std::vector<int32_t> colEdges, rowEdges;
    int32_t width = 0, height = 0;
    // The sheet runs from right to left: the edges count from the right, and a picture
    // narrower than the area stands at its right end.
    bool rightToLeft = false;
};

// Print area of the sheet, else its used range from A1 on; an empty sheet has no area.
TCellRange ShownArea(const WorkbookEngine& engine, int sheet);
// Pixel edges of the area on the active sheet: each edge rounded from the summed points,
// so rounding errors do not add up.
TSheetLayout LayoutArea(const WorkbookEngine& engine, int sheet, const TCellRange& area);

// What the first page of a printout holds: the leading whole columns and rows that fit
// into the page (at least the first, cut at the page's edge) as a range, and the part of
// the shown area that the page's paper covers in pixels.
struct TPageClip {
    TCellRange range;
    int32_t width = 0, height = 0;  // 0 when nothing is shown
};
TPageClip FirstPage(const TSheetLayout& layout, double pageWidthPts, double pageHeightPts);

}  // namespace krv
