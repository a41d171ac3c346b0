// Colours of borders and fills as spreadsheet programs show them: alpha bytes ignored,
// theme colours shaded by their tint.
#include "../XlsxFixture.h"
#include "ExcelColour.h"
#include "RenderFixtures.h"
#include "XlsxColours.h"
#include "XlsxPackage.h"
#include "XlsxParts.h"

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
    const TXlsxColours colours;
    for (const char* tag :
         {"color rgb=\"FF112233\"/", "fgColor indexed=\"64\"/", "bgColor auto=\"1\"/", "color", ""})
        EXPECT_FALSE(colours.Resolve(tag).has_value()) << tag;
    // Resolved colours need nothing more: a second pass leaves the package as the first
    // made it.
    const std::vector<uint8_t> once = PrepareXlsx(MakeWorkbook("openpyxl", "colours"));
    const std::optional<std::string> styles = TXlsxParts(once).Read("xl/styles.xml", 1 << 20);
    ASSERT_TRUE(styles.has_value());
    EXPECT_NE(styles->find("<fgColor rgb=\"FFDDEBF7\"/>"), std::string::npos) << *styles;
    EXPECT_EQ(PrepareXlsx(once), once);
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

// The runs of a rich text stored in its cell (t="inlineStr") take their colours as the
// runs in the shared strings do: one cell per kind of colour, its run in bold.
TEST(RenderColours, RunsOfTextsInCellsTakeTheirColours) {
    const struct {
        const char* colour;  // the run's colour element
        uint32_t rgb;
    } kinds[] = {
        {"<color rgb=\"00B050\"/>", 0x00B050},    // six digits
        {"<color rgb=\"000070C0\"/>", 0x0070C0},  // alpha 00
        {"<color theme=\"5\"/>", 0xC0504D},       // the standard theme's accent 2
        {"<color theme=\"4\" tint=\"-0.249977111117893\"/>", 0x376092},  // accent 1, darker 25 %
        {"<color rgb=\"FF7030A0\"/>", 0x7030A0},                         // opaque already
    };
    std::string rows;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const std::string r = std::to_string(i + 1);
        rows += "<row r=\"" + r + "\" ht=\"30\" customHeight=\"1\"><c r=\"A" + r +
                "\" t=\"inlineStr\"><is><r><t xml:space=\"preserve\">x </t></r><r><rPr><b/>"
                "<sz val=\"18\"/>" +
                kinds[i].colour + "</rPr><t>WW</t></r></is></c></row>";
    }
    TLogCounter log;
    TRendered r(Xlsx(SheetXml(rows, "<cols><col min=\"1\" max=\"1\" width=\"30\"/></cols>")));
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const int row = static_cast<int>(i) + 1;
        EXPECT_GE(FirstX(r, kinds[i].rgb, r.Left(1), r.Top(row), r.Right(1), r.Bottom(row)), 0)
            << kinds[i].colour;
    }
    EXPECT_EQ(log.Count(), 0) << log.Last();
    if (HasFailure()) r.Save("/tmp/krv-render-inline-runs.png");
}

// The pass before the engine resolves colour elements wherever they stand: in the styles,
// the runs of rich texts in the shared strings and in cells.
TEST(XlsxColours, ColourElementsAreResolvedInThePass) {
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
        {"<color a=\"x>y\" rgb=\"123456\"/>", "<color rgb=\"FF123456\" a=\"x>y\"/>"},
        {"<color rgb=\"123456\"", nullptr},  // cut short
        {"<color rgb=\"123456/>", nullptr},
        {"<color rgb/>", nullptr},
        {"<color rgb=\"&#x30;0B050\"/>", "<color rgb=\"FF00B050\"/>"},  // as the parser reads it
        // The styles' fills and palette.
        {"<fill><patternFill><fgColor rgb=\"DDEBF7\"/><bgColor theme=\"4\"/></patternFill></fill>",
         "<fill><patternFill><fgColor rgb=\"FFDDEBF7\"/><bgColor rgb=\"FF4F81BD\"/>"
         "</patternFill></fill>"},
        {"<indexedColors><rgbColor rgb=\"00FF0000\"/></indexedColors>",
         "<indexedColors><rgbColor rgb=\"FFFF0000\"/></indexedColors>"},
        // A rich text in a cell of a sheet.
        {"<c r=\"A1\" t=\"inlineStr\"><is><r><rPr><color rgb=\"C00000\"/></rPr><t>a</t></r>"
         "<r><rPr><color theme=\"5\"/></rPr><t>b</t></r></is></c>",
         "<c r=\"A1\" t=\"inlineStr\"><is><r><rPr><color rgb=\"FFC00000\"/></rPr><t>a</t></r>"
         "<r><rPr><color rgb=\"FFC0504D\"/></rPr><t>b</t></r></is></c>"},
    };
    const TXlsxColours colours;
    for (const auto& c : cases) {
        TXlsxCounts counts;
        EXPECT_EQ(ConvertDateCells(c.xml, false, counts, true, {}, &colours),
                  c.resolved ? c.resolved : c.xml)
            << c.xml;
    }
    // The theme part's colours count.
    const std::string theme =
        "<a:theme xmlns:a=\"x\"><a:themeElements><a:clrScheme><a:accent1><a:srgbClr "
        "val=\"102030\"/></a:accent1></a:clrScheme></a:themeElements></a:theme>";
    const TXlsxColours themed(theme);
    TXlsxCounts counts;
    EXPECT_EQ(ConvertDateCells("<color theme=\"4\"/>", false, counts, true, {}, &themed),
              "<color rgb=\"FF102030\"/>");
}

TEST(RenderColours, XlsxWriterBordersStayBlack) {
    TRendered r(MakeWorkbook("xlsxwriter", "colours"));
    const int x = (r.Left(2) + r.Right(2)) / 2;
    EXPECT_EQ(DarkestAcross(r, x, r.Top(2)), 0x000000u);
    EXPECT_EQ(DarkestAcross(r, x, r.Top(3)), 0x000000u);
}

}  // namespace
}  // namespace krv::render
