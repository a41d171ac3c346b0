// Row heights and column widths on the picture, as spreadsheet programs size them.
#include "RenderFixtures.h"

namespace krv::render {
namespace {

// Lines of a cell's picture (from y0 to y1, exclusive) that hold ink, by band: the count
// of separate runs of inked lines, and the first and last inked line.
struct TInk {
    int bands = 0, first = -1, last = -1;
};

TInk InkLines(const TRendered& r, int x0, int x1, int y0, int y1) {
    TInk ink;
    bool before = false;
    for (int y = y0; y < y1; ++y) {
        bool any = false;
        for (int x = x0; x < x1 && !any; ++x) {
            const uint32_t p = r.Rgb(x, y);
            any = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 384;
        }
        if (any) {
            if (!before) ++ink.bands;
            if (ink.first < 0) ink.first = y;
            ink.last = y;
        }
        before = any;
    }
    return ink;
}

TInk CellInk(const TRendered& r, int row, int col) {
    return InkLines(r, r.Left(col) + 1, r.Right(col) - 1, r.Top(row), r.Bottom(row));
}

class RenderRows : public ::testing::TestWithParam<const char*> {};

TEST_P(RenderRows, RowsWithoutAStoredHeightFitTheirContent) {
    TRendered r(MakeWorkbook(GetParam(), "sizes"));
    // The 16 pt title: taller than a default row, its ink clear of both edges.
    EXPECT_GT(r.RowPixels(1), r.RowPixels(3));
    const TInk title = CellInk(r, 1, 1);
    EXPECT_EQ(title.bands, 1);
    EXPECT_GT(title.first, r.Top(1));
    EXPECT_LT(title.last, r.Bottom(1) - 1);
    // The wrapped text shows all its lines, the last one whole.
    const TInk wrapped = CellInk(r, 2, 1);
    EXPECT_GE(wrapped.bands, 4);
    EXPECT_LT(wrapped.last, r.Bottom(2) - 1);
    // A default row stays as it is.
    EXPECT_EQ(r.RowPixels(3), 20);
    // Stored custom heights are kept, even where the text needs more.
    EXPECT_EQ(r.Engine().RowHeight(1, 4), 10.0);
    EXPECT_EQ(r.Engine().RowHeight(1, 5), 40.0);
    if (HasFailure()) r.Save(std::string("/tmp/krv-render-rows-") + GetParam() + ".png");
}

INSTANTIATE_TEST_SUITE_P(Writers, RenderRows, ::testing::Values("openpyxl", "xlsxwriter"));

}  // namespace
}  // namespace krv::render
