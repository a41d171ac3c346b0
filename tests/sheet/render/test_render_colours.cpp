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

// Whether a colour is among the pixels of a rectangle; where, as the leftmost x (-1 when
// not).
int FirstX(const TRendered& r, uint32_t rgb, int x0, int y0, int x1, int y1) {
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            if (r.Rgb(x, y) == rgb) return x;
    return -1;
}

// xlsx-populate writes every colour as six hex digits, without an alpha byte.
TEST(RenderColours, SixDigitColoursAreOpaqueRgbWhereverTheyStand) {
    TRendered r(WriterFile("xlsx-populate/colours.xlsx"));
    auto inCell = [&](uint32_t rgb, int row, int col) {
        return FirstX(r, rgb, r.Left(col), r.Top(row), r.Right(col), r.Bottom(row));
    };
    // A fill, sampled away from the text.
    EXPECT_EQ(r.Rgb(r.Right(2) - 4, r.Bottom(1) - 3), 0xFFF2CCu);
    // A font colour (bold strokes hold whole pixels of it).
    EXPECT_GE(inCell(0xC00000, 2, 2), 0);
    // A medium border all round B3.
    const int x = (r.Left(2) + r.Right(2)) / 2;
    EXPECT_GE(FirstX(r, 0x0070C0, x, r.Top(3) - 2, x + 1, r.Top(3) + 3), 0);
    EXPECT_GE(FirstX(r, 0x0070C0, x, r.Bottom(3) - 3, x + 1, r.Bottom(3) + 2), 0);
    EXPECT_GE(FirstX(r, 0x0070C0, r.Right(2) - 3, r.Top(3) + 5, r.Right(2) + 2, r.Top(3) + 6), 0);
    // The runs of a rich text in the shared strings: "OK " green, then "TRIP" red.
    const int green = inCell(0x00B050, 4, 2), red = inCell(0xFF0000, 4, 2);
    EXPECT_GE(green, 0);
    EXPECT_GT(red, green);
    // A tag cell's font and fill: its live value takes them.
    EXPECT_EQ(inCell(0x7030A0, 5, 2), -1);
    r.SetTag(0, 3.5);
    EXPECT_GE(inCell(0x7030A0, 5, 2), 0);
    EXPECT_EQ(r.Rgb(r.Left(2) + 3, r.Bottom(5) - 3), 0xDDEBF7u);
}

TEST(XlsxColours, RunColoursAreResolvedInTheSharedStringsText) {
    const struct {
        const char* xml;
        const char* resolved;  // nullptr: unchanged
    } cases[] = {
        {"<si><r><rPr><color rgb=\"00B050\"/><b/></rPr><t>OK</t></r></si>",
         "<si><r><rPr><color rgb=\"FF00B050\"/><b/></rPr><t>OK</t></r></si>"},
        {"<x:color  rgb='ff0000' x:n=\"1\" ></x:color>",
         "<x:color rgb=\"FFFF0000\" x:n=\"1\"></x:color>"},
        {"<color rgb=\"00112233\"/>", "<color rgb=\"FF112233\"/>"},  // alpha ignored
        {"<color theme=\"4\" tint=\"0.3999755851924192\"/>", "<color rgb=\"FF95B3D7\"/>"},
        {"<color rgb=\"FF112233\"/>", nullptr},  // opaque already
        {"<color indexed=\"10\"/>", nullptr},
        {"<color auto=\"1\"/>", nullptr},
        {"<color rgb=\"12345\"/>", nullptr},
        {"<color rgb=\"12345G\"/>", nullptr},
        {"<colorScale rgb=\"123456\"/>", nullptr},
        {"<t>a</t><!-- <color rgb=\"123456\"/> -->", nullptr},
        {"<t><![CDATA[<color rgb=\"123456\"/>]]></t>", nullptr},
        {"<t a=\"x>y\"/><color rgb=\"123456\"/>", "<t a=\"x>y\"/><color rgb=\"FF123456\"/>"},
        {"<color rgb=\"123456\"", nullptr},  // cut short
        {"<color rgb=\"123456/>", nullptr},
        {"<color rgb/>", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> out = ResolveRunColours(c.xml);
        if (c.resolved == nullptr)
            EXPECT_FALSE(out.has_value()) << c.xml << " became " << out.value_or("");
        else
            EXPECT_EQ(out.value_or("(unchanged)"), c.resolved) << c.xml;
    }
    // The theme part's colours count.
    const std::string theme =
        "<a:theme xmlns:a=\"x\"><a:themeElements><a:clrScheme><a:accent1><a:srgbClr "
        "val=\"102030\"/></a:accent1></a:clrScheme></a:themeElements></a:theme>";
    EXPECT_EQ(ResolveRunColours("<color theme=\"4\"/>", theme), "<color rgb=\"FF102030\"/>");
}

TEST(RenderColours, XlsxWriterBordersStayBlack) {
    TRendered r(MakeWorkbook("xlsxwriter", "colours"));
    const int x = (r.Left(2) + r.Right(2)) / 2;
    EXPECT_EQ(DarkestAcross(r, x, r.Top(2)), 0x000000u);
    EXPECT_EQ(DarkestAcross(r, x, r.Top(3)), 0x000000u);
}

}  // namespace
}  // namespace krv::render
