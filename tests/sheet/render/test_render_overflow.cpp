// Numbers and dates too wide for their column show as a row of '#', as spreadsheet programs
// show them, never as a piece of the value ("1 08:00:00" for 2024-03-01 08:00:00).
#include "GnmPagePrint.h"
#include "RenderFixtures.h"

namespace krv::render {
namespace {

// 2024-03-01 08:00:00 and 2024-03-09 23:59:59 as date serial numbers.
constexpr double kMarch1 = 45352.333333333336, kMarch9 = 45360.999988425923;

struct TOverflow {
    const char* what;
    const char* workbook;  // an openpyxl case of make_workbook.py
    int row, col;          // the cell too narrow
    int wideCol;           // a column wide enough for the same value and format
    double other;          // another value of the same shape
};

const TOverflow kCases[] = {
    {"date_time", "pandas", 2, 2, 4, kMarch9},
    {"date", "pandas", 2, 3, 4, kMarch9},
    {"date_time_at_a_stored_zoom", "pandaszoom", 2, 2, 4, kMarch9},
    {"fixed_decimals", "numbers", 1, 1, 2, 98765432.125},
    {"percentage", "numbers", 1, 3, 4, 987654.32},
    {"time", "numbers", 1, 5, 6, 0.99998},
    {"general_number", "numbers", 1, 7, 8, 987654},
};

void PrintTo(const TOverflow& c, std::ostream* os) {
    *os << c.what;
}

class RenderOverflow : public ::testing::TestWithParam<TOverflow> {};

// Another value of the same shape shows the very same pixels in the narrow cell (nothing
// of either value shows), while the wide column shows each.
TEST_P(RenderOverflow, ATooWideValueShowsTheSameHashesWhateverItIs) {
    const TOverflow& c = GetParam();
    TRendered r(MakeWorkbook("openpyxl", c.workbook));
    const std::vector<uint32_t> narrow = r.CellPixels(c.row, c.col);
    const std::vector<uint32_t> wide = r.CellPixels(c.row, c.wideCol);
    EXPECT_GT(r.Ink(c.row, c.col), 0);
    EXPECT_GT(r.Ink(c.row, c.wideCol), 0);
    for (int col : {c.col, c.wideCol}) r.Engine().SetCellNumber(1, c.row, col, c.other);
    r.Engine().Recalc();
    r.Model().Render();
    EXPECT_EQ(r.CellPixels(c.row, c.col), narrow);
    EXPECT_NE(r.CellPixels(c.row, c.wideCol), wide);
    // The engine still gives the value's own text.
    EXPECT_NE(r.Engine().ShownText(1, c.row, c.col).find_first_of("0123456789"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RenderOverflow, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

// A live date-time written into a tag cell of the default width.
TEST(RenderOverflow, ALiveValueTooWideForItsTagCellShowsHashes) {
    TRendered r(MakeWorkbook("openpyxl", "pandas"));
    ASSERT_EQ(r.Model().Tags().size(), 1u);
    EXPECT_EQ(r.Ink(2, 5), 0);
    r.SetTag(0, kMarch1);
    const std::vector<uint32_t> first = r.CellPixels(2, 5);
    EXPECT_GT(r.Ink(2, 5), 0);
    r.SetTag(0, kMarch9);
    EXPECT_EQ(r.CellPixels(2, 5), first);
}

// A page with more cells than the engine's cache of laid-out cells holds is drawn in bands
// of rows: a date too wide in the last row still shows hashes, and the edge between two
// bands looks like any other row's edge.
TEST(RenderOverflow, APageOfManyCellsIsDrawnAsInOnePass) {
    TRendered r(MakeWorkbook("openpyxl", "manycells"));
    const std::vector<uint32_t> hashes = r.CellPixels(100, 1);
    EXPECT_GT(r.Ink(100, 1), 0);
    r.Engine().SetCellNumber(1, 100, 1, kMarch9);
    r.Model().Render();
    EXPECT_EQ(r.CellPixels(100, 1), hashes);

    // 80 cells a row: the first band ends with row 50. Rows are 17 1/3 pixels high, so the
    // edge three rows up has the same place within its pixels.
    const int seam = static_cast<int>(kPrintBandCells / 80) + 1;
    ASSERT_EQ(r.Top(seam) - r.Top(seam - 3), 52);
    const int width = r.Model().Image().width;
    for (int dy = -4; dy < 4; ++dy)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(r.Rgb(x, r.Top(seam) + dy), r.Rgb(x, r.Top(seam - 3) + dy))
                << "x " << x << " line " << dy;
}

}  // namespace
}  // namespace krv::render
