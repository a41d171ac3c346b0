// Colours of borders and fills as spreadsheet programs show them: alpha bytes ignored,
// theme colours shaded by their tint.
#include "ExcelColour.h"
#include "RenderFixtures.h"
#include "XlsxColours.h"

namespace krv::render {
namespace {

TEST(ExcelColour, TintsGiveTheShadesSpreadsheetProgramsShow) {
    const struct {
        uint32_t base;
        double tint;
        uint32_t shade;
    } cases[] = {
        {0x4F81BD, -0.249977111117893, 0x376092},  // accent 1, darker 25 %
        {0x4F81BD, 0.3999755851924192, 0x95B3D7},  // accent 1, lighter 40 %
        {0x4BACC6, 0.3999755851924192, 0x93CDDD},  // accent 5, lighter 40 %
        {0x4F81BD, 0.0, 0x4F81BD},
        {0xFFFFFF, -0.499984740745262, 0x808080},  // grey keeps no hue
        {0x000000, 0.5, 0x808080},
        {0xC0504D, 1.0, 0xFFFFFF},
        {0xC0504D, -7.0, 0x000000},  // clamped to -1
    };
    for (const auto& c : cases)
        EXPECT_EQ(TintColour(c.base, c.tint), c.shade) << std::hex << c.base << " tint " << c.tint;
}

TEST(XlsxColours, NothingToResolveLeavesTheBytesAlone) {
    EXPECT_FALSE(ResolveXlsxColours({}).has_value());
    EXPECT_FALSE(ResolveXlsxColours({'P', 'K', 3, 4, 0, 0}).has_value());
    // Resolved colours need nothing more.
    const auto once = ResolveXlsxColours(MakeWorkbook("openpyxl", "colours"));
    ASSERT_TRUE(once.has_value());
    EXPECT_FALSE(ResolveXlsxColours(*once).has_value());
}

// Darkest pixel of a short vertical run across a horizontal grid line.
uint32_t DarkestAcross(const TRendered& r, int x, int y) {
    uint32_t best = 0xFFFFFF;
    int bestSum = 3 * 255;
    for (int dy = -2; dy <= 2; ++dy) {
        const uint32_t p = r.Rgb(x, y + dy);
        const int sum = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
        if (sum < bestSum) {
            bestSum = sum;
            best = p;
        }
    }
    return best;
}

TEST(RenderColours, OpenpyxlColoursAreOpaqueAndThemeShadesExact) {
    TRendered r(MakeWorkbook("openpyxl", "colours"));
    // Fill colours, sampled away from the cells' text.
    const struct {
        int row, col;
        uint32_t rgb;
        const char* what;
    } fills[] = {
        {5, 2, 0xDDEBF7, "header fill with alpha 00"},
        {6, 2, 0xFF0000, "indexed fill from a palette with alpha 00"},
        {7, 2, 0xFFC7CE, "conditional fill with alpha 00"},
        {2, 4, 0x376092, "accent 1 darker 25 %"},
        {3, 4, 0x95B3D7, "accent 1 lighter 40 %"},
        {4, 4, 0x93CDDD, "accent 5 lighter 40 %"},
        {5, 4, 0x4F81BD, "accent 1"},
        {6, 4, 0x808080, "background 1 darker 50 %"},
    };
    for (const auto& f : fills)
        EXPECT_EQ(r.Rgb(r.Right(f.col) - 4, r.Bottom(f.row) - 3), f.rgb)
            << f.what << std::hex << " got " << r.Rgb(r.Right(f.col) - 4, r.Bottom(f.row) - 3);
    // Thin black borders around B2:C3, "00000000" in the file.
    for (int row : {2, 3}) {
        const int x = (r.Left(2) + r.Right(2)) / 2;
        EXPECT_EQ(DarkestAcross(r, x, r.Top(row)), 0x000000u) << "top of row " << row;
        EXPECT_EQ(DarkestAcross(r, x, r.Bottom(row)), 0x000000u) << "bottom of row " << row;
    }
    // No border where none was set.
    EXPECT_EQ(DarkestAcross(r, (r.Left(1) + r.Right(1)) / 2, r.Bottom(2)), 0xFFFFFFu);
}

TEST(RenderColours, ExcelJsColoursAreOpaqueAndThemeShadesExact) {
    TRendered r(Fixture("exceljs-report.xlsx"));
    const struct {
        int row, col;
        uint32_t rgb;
    } fills[] = {{5, 2, 0xDDEBF7}, {2, 4, 0x376092}, {3, 4, 0x95B3D7}, {4, 4, 0x93CDDD}};
    for (const auto& f : fills)
        EXPECT_EQ(r.Rgb(r.Right(f.col) - 4, r.Bottom(f.row) - 3), f.rgb)
            << f.row << "," << f.col << std::hex << " got "
            << r.Rgb(r.Right(f.col) - 4, r.Bottom(f.row) - 3);
    const int x = (r.Left(2) + r.Right(2)) / 2;
    EXPECT_EQ(DarkestAcross(r, x, r.Top(2)), 0x000000u);
    EXPECT_EQ(DarkestAcross(r, x, r.Bottom(3)), 0x000000u);
}

TEST(RenderColours, XlsxWriterBordersStayBlack) {
    TRendered r(MakeWorkbook("xlsxwriter", "colours"));
    const int x = (r.Left(2) + r.Right(2)) / 2;
    EXPECT_EQ(DarkestAcross(r, x, r.Top(2)), 0x000000u);
    EXPECT_EQ(DarkestAcross(r, x, r.Top(3)), 0x000000u);
}

}  // namespace
}  // namespace krv::render
