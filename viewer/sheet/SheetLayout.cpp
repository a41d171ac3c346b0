/*
 * Turns a sheet's shown area into pixel edges for its columns and rows and works out what of it a
 * first printed page holds: ShownArea picks the area, LayoutArea sums the engine's sizes into
 * edges, and FirstPage cuts them at a page size given in points.
 */
#include "SheetLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace krv {

namespace {

// Sizes a hostile workbook declares can sum beyond what an int holds: they stop there.
int32_t Pixels(double points) {
    // Points become 96-dpi pixels, rounded half up: 12 pt gives 16 px.
    const double px = std::floor(points * 4.0 / 3.0 + 0.5);
    return px >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                     : static_cast<int32_t>(px);
}

template <typename F>
std::vector<int32_t> Edges(int first, int last, F size) {
    std::vector<int32_t> out;
    if (last < first) return out;
    out.reserve(static_cast<size_t>(last - first + 1));
    double sum = 0.0;
    for (int i = first; i <= last; ++i) {
        // Negative sizes count as 0; since the running sum is rounded, three columns of 0.6 pt
        // give edges 1, 2, 2, not 1, 2, 3.
        sum += std::max(0.0, size(i));
        out.push_back(Pixels(sum));
    }
    return out;
}

// The count of leading edges inside limit (at least one when there is any).
size_t Fit(const std::vector<int32_t>& edges, int32_t limit) {
    // An edge equal to limit still fits.
    const size_t n =
        static_cast<size_t>(std::upper_bound(edges.begin(), edges.end(), limit) - edges.begin());
    return std::max<size_t>(n, edges.empty() ? 0 : 1);
}

}  // namespace

TCellRange ShownArea(const WorkbookEngine& engine, int sheet) {
    // A print area counts only when its last column is above 0.
    if (auto area = engine.PrintArea(sheet); area && area->c2 > 0) return *area;
    return {1, 1, engine.RowCount(sheet), engine.ColCount(sheet)};
}

TSheetLayout LayoutArea(const WorkbookEngine& engine, int sheet, const TCellRange& area) {
    TSheetLayout l;
    l.area = area;
    // A range from row or column 0 gets no edges and size 0.
    if (area.r1 < 1 || area.c1 < 1) return l;
    l.colEdges = Edges(area.c1, area.c2, [&](int c) { return engine.ColWidth(sheet, c); });
    l.rowEdges = Edges(area.r1, area.r2, [&](int r) { return engine.RowHeight(sheet, r); });
    l.rightToLeft = engine.RightToLeft(sheet);
    l.width = l.colEdges.empty() ? 0 : l.colEdges.back();
    l.height = l.rowEdges.empty() ? 0 : l.rowEdges.back();
    return l;
}

TPageClip FirstPage(const TSheetLayout& layout, double pageWidthPts, double pageHeightPts) {
    TPageClip clip;
    if (layout.width <= 0 || layout.height <= 0) return clip;
    const int32_t pageW = Pixels(pageWidthPts), pageH = Pixels(pageHeightPts);
    if (pageW <= 0 || pageH <= 0) return clip;
    const size_t cols = Fit(layout.colEdges, pageW), rows = Fit(layout.rowEdges, pageH);
    // The range runs from the area's corner over the fitted counts: 3 columns from column 2 end at
    // column 4.
    clip.range = {layout.area.r1, layout.area.c1, layout.area.r1 + static_cast<int32_t>(rows) - 1,
                  layout.area.c1 + static_cast<int32_t>(cols) - 1};
    // The paper reaches past the last whole column and row up to the page's edges.
    clip.width = std::min(layout.width, pageW);
    clip.height = std::min(layout.height, pageH);
    return clip;
}

}  // namespace krv
