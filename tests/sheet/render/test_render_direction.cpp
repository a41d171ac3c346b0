// Right-to-left sheets as their writers and re-savers store them, drawn mirrored as
// spreadsheet programs show and print them: column A at the right edge, the others
// leftwards, texts and numbers in their cells.
#include "RenderFixtures.h"

namespace krv::render {
namespace {

struct TSource {
    const char* name;
    std::vector<uint8_t> (*make)();
};

// The openpyxl case "rtl" and the same sheet saved again by other programs
// (writers/righttoleft/make.sh).
const TSource kSources[] = {
    {"openpyxl", [] { return MakeWorkbook("openpyxl", "rtl"); }},
    {"libreoffice_xlsx", [] { return WriterFile("righttoleft/libreoffice.xlsx"); }},
    {"libreoffice_xls", [] { return WriterFile("righttoleft/libreoffice.xls"); }},
    {"ssconvert_xls", [] { return WriterFile("righttoleft/ssconvert.xls"); }},
};

void PrintTo(const TSource& s, std::ostream* os) {
    *os << s.name;
}

class RenderRightToLeft : public ::testing::TestWithParam<TSource> {};

TEST_P(RenderRightToLeft, CellsStandMirroredAndTheTagCellShowsItsValue) {
    TRendered r(GetParam().make());
    ASSERT_TRUE(r.Model().Layout().rightToLeft);
    const int width = r.Model().Image().width;
    ASSERT_GT(width, 0);
    // Column A (30 characters) at the right edge, B (10) left of it.
    EXPECT_EQ(r.Right(1), width);
    EXPECT_EQ(r.Left(2), 0);
    EXPECT_GT(r.ColPixels(1), 2 * r.ColPixels(2));
    // Labels and the number are drawn in their cells.
    for (int row = 1; row <= 3; ++row) EXPECT_GT(r.Ink(row, 1), 0) << "A" << row;
    EXPECT_GT(r.Ink(1, 2), 0) << "B1";
    // B1's fill where B1 stands mirrored, none where it would stand left to right.
    EXPECT_EQ(r.Rgb(r.Left(2) + 3, r.Bottom(1) - 3), 0xFFFF00u);
    EXPECT_EQ(r.Rgb(width - 3, r.Bottom(1) - 3), 0xFFFFFFu);

    // The tag cell is blank until its tag has a value; then it and the formula over it
    // show it.
    ASSERT_EQ(r.Model().Tags().size(), 1u);
    EXPECT_EQ(r.Model().Tags()[0]->fTag, "[!PUMP_1]");
    EXPECT_EQ(r.Ink(2, 2), 0);
    EXPECT_EQ(r.Ink(3, 2), 0);
    r.SetTag(0, 7);
    EXPECT_EQ(r.Engine().ShownText(1, 3, 2), "14");
    EXPECT_GT(r.Ink(2, 2), 0);
    EXPECT_GT(r.Ink(3, 2), 0);
}

// A chart anchored to two cells (its first column wider than the others, an offset into
// it) stands where it stands on a left-to-right sheet, mirrored, and as wide.
TEST(RenderRightToLeftObjects, AChartStandsMirroredAndAsWide) {
    TRendered ltr(MakeWorkbook("xlsxwriter", "chart")), rtl(MakeWorkbook("xlsxwriter", "rtlchart"));
    ASSERT_TRUE(rtl.Model().Layout().rightToLeft);
    const int width = ltr.Model().Image().width;
    ASSERT_EQ(rtl.Model().Image().width, width);
    const int y = (ltr.Top(10) + ltr.Bottom(10)) / 2;
    const auto [l1, l2] = ltr.DarkAcross(y, 0, width);
    const auto [r1, r2] = rtl.DarkAcross(y, 0, width);
    ASSERT_GE(l1, ltr.Left(5));
    ASSERT_GE(r1, 0);
    EXPECT_NEAR(r2 - r1, l2 - l1, 2);
    EXPECT_NEAR(r1, width - 1 - l2, 2);
}

INSTANTIATE_TEST_SUITE_P(Writers, RenderRightToLeft, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krv::render
