// Charts where spreadsheet programs draw them: in their anchor's place and of its size,
// whatever anchor openpyxl writes and whichever way the sheet runs.
#include <algorithm>

#include "RenderFixtures.h"

namespace krv::render {
namespace {

// Where a chart of the openpyxl cases "charts" and "rtlcharts" stands: its anchor's cell
// and the pixels into it, then its size (one cell) or its last cell and the pixels into
// that (two cells).
struct TPlace {
    const char* kind;
    int col, row, dx, dy;
    int toCol, toRow, toDx, toDy;  // toCol 0: one cell
    int width, height;
};
constexpr TPlace kPlaces[] = {
    {"one cell, at the edge of C3 (add_chart, 5 by 3 cm)", 3, 3, 0, 0, 0, 0, 0, 0, 189, 113},
    {"one cell, 40 and 10 pixels into B13", 2, 13, 40, 10, 0, 0, 0, 0, 150, 90},
    {"two cells, 20 pixels into B21 to 30 into E29", 2, 21, 20, 0, 5, 29, 30, 0, 0, 0},
};

class RenderCharts : public ::testing::TestWithParam<bool> {};  // right to left

TEST_P(RenderCharts, StandInTheirAnchorsPlaceAndAsLarge) {
    const bool rtl = GetParam();
    TRendered r(MakeWorkbook("openpyxl", rtl ? "rtlcharts" : "charts"));
    ASSERT_EQ(r.Model().Layout().rightToLeft, rtl);
    for (const TPlace& p : kPlaces) {
        SCOPED_TRACE(p.kind);
        // Along the sheet's direction from the anchor's cell: mirrored from right to left.
        auto along = [&](int col, int dx) { return rtl ? r.Right(col) - dx : r.Left(col) + dx; };
        const int start = along(p.col, p.dx);
        const int end = p.toCol == 0 ? start + (rtl ? -p.width : p.width) : along(p.toCol, p.toDx);
        const int left = std::min(start, end), right = std::max(start, end);
        const int top = r.Top(p.row) + p.dy;
        const int bottom = p.toCol == 0 ? top + p.height : r.Top(p.toRow) + p.toDy;
        // The chart's frame.
        const auto [x1, x2] = r.DarkAcross((top + bottom) / 2, left - 30, right + 30);
        EXPECT_NEAR(x1, left, 2);
        EXPECT_NEAR(x2, right - 1, 2);
        const auto [y1, y2] = r.DarkDown((left + right) / 2, top - 30, bottom + 30);
        EXPECT_NEAR(y1, top, 2);
        EXPECT_NEAR(y2, bottom - 1, 2);
    }
    if (HasFailure())
        r.Save(std::string("/tmp/krv-render-charts-") + (rtl ? "rtl" : "ltr") + ".png");
}

INSTANTIATE_TEST_SUITE_P(Directions, RenderCharts, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "rtl" : "ltr"; });

}  // namespace
}  // namespace krv::render
