// The shown area's pixel edges and what the first page holds, on sizes given directly.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "SheetLayout.h"

namespace krv {
namespace {

// An engine that only knows sizes.
class TSizesEngine : public WorkbookEngine {
public:
    // Each test may swap these; by default every column is 48 pt and every row 15 pt, which at 4/3
    // px per point make 64 and 20 px.
    std::function<double(int)> col = [](int) { return 48.0; };
    std::function<double(int)> row = [](int) { return 15.0; };
    void Open(const std::vector<uint8_t>&) override {}
    void Close() override {}
    bool IsOpen() const override { return true; }
    int SheetCount() const override { return 1; }
    int ActiveSheet() const override { return 1; }
    void SetActiveSheet(int) override {}
    void SetupPage() override {}
    void PageSize(double& w, double& h) const override { w = 1190.55, h = 1683.78; }
    std::optional<TCellRange> PrintArea(int) const override { return std::nullopt; }
    int RowCount(int) const override { return 0; }
    int ColCount(int) const override { return 0; }
    // The sheet index is ignored; only the row or column number reaches the lambdas.
    double RowHeight(int, int r) const override { return row(r); }
    double ColWidth(int, int c) const override { return col(c); }
    std::vector<TCellRange> MergedRanges(int) const override { return {}; }
    std::vector<TStoredCell> StoredCells(int) const override { return {}; }
    TCellValue CellValue(int, int, int) const override { return {}; }
    std::string ShownText(int, int, int) const override { return {}; }
    void SetCellText(int, int, int, const std::string&) override {}
    void SetCellNumber(int, int, int, double) override {}
    void Recalc() override {}
    void Render(const TCellRange&, const TPixelTarget&) override {}
};

TEST(SheetLayout, EdgesAreRoundedFromTheSumsSoErrorsDoNotAddUp) {
    TSizesEngine e;
    e.col = [](int) { return 0.6; };  // 0.8 px each
    // The range is {first row, first column, last row, last column}, here 3 rows by 100 columns.
    // Running sums of 0.8, 1.6 and 2.4 px round to 1, 2 and 2, and to 80 px in all; rounding each
    // 0.8 alone would give 100, truncating it 0.
    const TSheetLayout l = LayoutArea(e, 1, {1, 1, 3, 100});
    EXPECT_EQ(l.width, 80);  // not 100 nor 0
    EXPECT_EQ(l.colEdges[0], 1);
    EXPECT_EQ(l.colEdges[1], 2);
    EXPECT_EQ(l.colEdges[2], 2);
    EXPECT_EQ(l.height, 60);
}

TEST(SheetLayout, AnAreaFromAnotherCornerStartsAtZero) {
    TSizesEngine e;
    e.col = [](int c) { return c * 3.0; };
    // Columns 2 and 3 are 6 and 9 pt, and edges count from the area's own first column, so column
    // 1's 3 pt are not added. Row 5 alone gives one edge, at 15 pt or 20 px.
    const TSheetLayout l = LayoutArea(e, 1, {5, 2, 5, 3});
    EXPECT_EQ(l.colEdges, (std::vector<int32_t>{8, 20}));  // 6 pt, then 6 + 9 pt
    EXPECT_EQ(l.rowEdges, (std::vector<int32_t>{20}));
}

// A first-page case: the points of each of cols equal columns, then the range the first page
// should hold and its expected width in pixels.
struct TClipCase {
    const char* what;
    double colPts;  // every column
    int cols;
    TCellRange range;
    int32_t width;
};

class FirstPageTest : public ::testing::TestWithParam<TClipCase> {};

TEST_P(FirstPageTest, HoldsTheWholeLeadingColumnsThatFit) {
    const TClipCase& c = GetParam();
    TSizesEngine e;
    e.col = [&](int) { return c.colPts; };
    const TPageClip clip =
        FirstPage(LayoutArea(e, 1, {1, 1, 1000, c.cols}), 1190.55, 1683.78);  // A2, 1587 x 2245
    EXPECT_EQ(clip.range, c.range) << c.what;
    EXPECT_EQ(clip.width, c.width) << c.what;
    // 112 whole rows of 20 px fit; the paper goes on to the page's edge.
    EXPECT_EQ(clip.height, 2245) << c.what;
}

// With 64 px columns, 10 take 640 px and all fit. 24 take 1536 px and a 25th would reach 1600,
// past 1587, so the width becomes the page's. A 2000 pt (2667 px) column is still kept alone.
INSTANTIATE_TEST_SUITE_P(
    Areas, FirstPageTest,
    ::testing::Values(TClipCase{"all fit", 48, 10, {1, 1, 112, 10}, 640},
                      TClipCase{"the 25th crosses the edge", 48, 30, {1, 1, 112, 24}, 1587},
                      TClipCase{"one column wider than the page", 2000, 3, {1, 1, 112, 1}, 1587}));

TEST(SheetLayout, SizesBeyondAnIntStopAtItsLimit) {
    TSizesEngine e;
    e.row = [](int) { return 1e9; };  // 1.33e9 px each
    // Each row rounds to 1,333,333,333 px; two rows already pass 2,147,483,647, so the running sum
    // clamps there. The first page still holds row 1, though it is taller than the page.
    const TSheetLayout l = LayoutArea(e, 1, {1, 1, 10, 2});
    EXPECT_EQ(l.rowEdges[0], 1333333333);
    EXPECT_EQ(l.height, std::numeric_limits<int32_t>::max());
    const TPageClip clip = FirstPage(l, 1190.55, 1683.78);
    EXPECT_EQ(clip.range, (TCellRange{1, 1, 1, 2}));
    EXPECT_EQ(clip.height, 2245);
}

// Zero-width columns, an area of row and column 0, and a page 0 points wide each give a clip 0 px
// wide.
TEST(FirstPage, NothingWithoutWidthOrHeight) {
    TSizesEngine e;
    e.col = [](int) { return 0.0; };
    EXPECT_EQ(FirstPage(LayoutArea(e, 1, {1, 1, 5, 5}), 1190.55, 1683.78).width, 0);
    EXPECT_EQ(FirstPage(LayoutArea(e, 1, {0, 0, 0, 0}), 1190.55, 1683.78).width, 0);
    TSizesEngine f;
    EXPECT_EQ(FirstPage(LayoutArea(f, 1, {1, 1, 5, 5}), 0, 1683.78).width, 0);
}

}  // namespace
}  // namespace krv
