// Row heights and column widths on the picture, as spreadsheet programs size them.
#include <cctype>
#include <string>

#include "ColumnWidths.h"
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

// The "sizes" workbook of a writer, or a fixture made from it (a file name).
std::vector<uint8_t> Sizes(const std::string& source) {
    return source.find('.') != std::string::npos ? Fixture(source) : MakeWorkbook(source, "sizes");
}

class RenderRows : public ::testing::TestWithParam<const char*> {};

TEST_P(RenderRows, RowsWithoutACustomHeightFitTheirContent) {
    TRendered r(Sizes(GetParam()));
    // The 16 pt title: taller than a default row, its ink as high as in a row with room
    // to spare (not cut), clear of both edges.
    EXPECT_GT(r.RowPixels(1), r.RowPixels(3));
    const TInk title = CellInk(r, 1, 1), roomy = CellInk(r, 7, 1);
    EXPECT_EQ(title.bands, 1);
    EXPECT_EQ(title.last - title.first, roomy.last - roomy.first);
    EXPECT_GT(title.first, r.Top(1));
    EXPECT_LT(title.last, r.Bottom(1) - 1);
    // The wrapped text shows all its lines (as many as in a row with room to spare), the
    // last one whole.
    const TInk wrapped = CellInk(r, 2, 1);
    EXPECT_GE(wrapped.bands, 4);
    EXPECT_EQ(wrapped.bands, CellInk(r, 6, 1).bands);
    EXPECT_LT(wrapped.last, r.Bottom(2) - 1);
    // A default row stays as it is.
    EXPECT_EQ(r.RowPixels(3), 20);
    // Stored custom heights are kept, even where the text needs more (LibreOffice stores
    // them in twips, rounded).
    EXPECT_NEAR(r.Engine().RowHeight(1, 4), 10.0, 0.3);
    EXPECT_NEAR(r.Engine().RowHeight(1, 5), 40.0, 0.3);
    if (HasFailure()) r.Save(std::string("/tmp/krv-render-rows-") + GetParam() + ".png");
}

INSTANTIATE_TEST_SUITE_P(Writers, RenderRows,
                         ::testing::Values("openpyxl", "xlsxwriter", "libreoffice-sizes.xlsx",
                                           "libreoffice-sizes.xls"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(RenderRowsOtherWriters, ExcelJsAndSheetJs) {
    TRendered ej(Fixture("exceljs-report.xlsx"));
    EXPECT_GT(ej.RowPixels(7), ej.RowPixels(6));  // the 16 pt title
    const TInk title = CellInk(ej, 7, 1), roomy = CellInk(ej, 11, 1);
    EXPECT_EQ(title.last - title.first, roomy.last - roomy.first);
    EXPECT_GT(title.first, ej.Top(7));
    EXPECT_LT(title.last, ej.Bottom(7) - 1);
    const TInk wrapped = CellInk(ej, 8, 1);
    EXPECT_GE(wrapped.bands, 4);
    EXPECT_EQ(wrapped.bands, CellInk(ej, 10, 1).bands);
    EXPECT_LT(wrapped.last, ej.Bottom(8) - 1);
    EXPECT_EQ(ej.Engine().RowHeight(1, 9), 40.0);
    TRendered sj(Fixture("sheetjs-sizes.xlsx"));
    // SheetJS stores no default row height; a row of its 12 pt Calibri text is drawn 21
    // pixels high by LibreOffice.
    EXPECT_NEAR(sj.RowPixels(1), 21, 1);
    EXPECT_EQ(sj.Engine().RowHeight(1, 2), 40.0);
}

TEST(ColumnWidths, StoredAndDefaultWidthsInPixels) {
    const double calibri11 = 7.434;  // digit width in pixels
    EXPECT_EQ(StoredWidthPixels(20.0, calibri11), 149);
    EXPECT_EQ(StoredWidthPixels(8.6797, calibri11), 65);
    EXPECT_EQ(StoredWidthPixels(0.0, calibri11), 0);  // hidden
    EXPECT_EQ(StoredWidthPixels(-3.0, calibri11), 0);
    EXPECT_EQ(StoredWidthPixels(1e300, calibri11), StoredWidthPixels(4096, calibri11));
    TSheetColumns plain;  // no stored default: 8 digits
    EXPECT_EQ(DefaultWidthPixels(plain, calibri11), 64);
    TSheetColumns base10;
    base10.baseChars = 10;
    EXPECT_EQ(DefaultWidthPixels(base10, 7.0), 75);
    TSheetColumns stored;
    stored.defaultChars = 9.140625;
    EXPECT_EQ(DefaultWidthPixels(stored, calibri11), 68);
}

// The first column of non-white pixels on a line, from x0 on.
int FirstInk(const TRendered& r, int x0, int x1, int y) {
    for (int x = x0; x < x1; ++x)
        if (r.Rgb(x, y) != 0xFFFFFFu) return x;
    return -1;
}

TEST(RenderColumns, ExcelJsDefaultAndStoredWidths) {
    // LibreOffice draws columns A to E 64 pixels wide, F (20 digits) 148.
    TRendered r(Fixture("exceljs-report.xlsx"));
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(r.ColPixels(c), 64) << c;
    EXPECT_NEAR(r.ColPixels(6), 148, 1);
}

TEST(RenderColumns, WidthsAsLibreOfficeDrawsThem) {
    // LibreOffice's widths in pixels of columns A to D (measured on its PDF at 96 dpi).
    const struct {
        const char* writer;
        int a, c;
        bool chart;  // the file has a chart anchored to E3
    } cases[] = {
        {"openpyxl", 64, 148, true},
        {"xlsxwriter", 64, 153, true},
        {"libreoffice-sizes.xlsx", 64, 148, true},
        {"libreoffice-sizes.xls", 64, 148, true},
        {"sheetjs-sizes.xlsx", 69, 169, false},  // a 12 pt Calibri by default
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.writer);
        const std::string name = k.writer;
        TRendered r(Sizes(name));
        EXPECT_NEAR(r.ColPixels(1), k.a, 1);
        EXPECT_EQ(r.ColPixels(2), r.ColPixels(1));  // no stored width
        EXPECT_NEAR(r.ColPixels(3), k.c, 1);
        EXPECT_EQ(r.ColPixels(4), r.ColPixels(1));
        if (k.chart) {
            // The chart anchored to E3 starts at the left edge of column E.
            const int y = r.Top(3) + 20;
            EXPECT_NEAR(FirstInk(r, r.Left(4) + 4, r.Right(6), y), r.Left(5), 2);
        }
        if (name == "xlsxwriter") {
            // The 20-pixel picture anchored to I8 sits at that cell's corner, unstretched.
            const int y = r.Top(8) + 10;
            const int left = FirstInk(r, r.Left(9) - 10, r.Right(10), y);
            EXPECT_NEAR(left, r.Left(9), 1);
            auto red = [&](int x, int yy) {
                const uint32_t p = r.Rgb(x, yy);
                return (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
            };
            int right = left;
            while (right < left + 100 && (red(right, y) || right == left)) ++right;
            EXPECT_NEAR(right - left, 20, 1);
            int bottom = y;
            while (bottom < y + 100 && red(left + 10, bottom)) ++bottom;
            EXPECT_NEAR(bottom - r.Top(8), 20, 1);
        }
        if (HasFailure()) r.Save("/tmp/krv-render-columns-" + name + ".png");
    }
}

TEST(RenderArea, MergedRangesReachingTheUsedRangeAreDrawnWhole) {
    for (const char* writer : {"openpyxl", "xlsxwriter"}) {
        SCOPED_TRACE(writer);
        const std::vector<uint8_t> bytes = MakeWorkbook(writer, "mergedtitle");
        ASSERT_FALSE(bytes.empty());
        TRendered r(bytes);
        // The title merged over A1:E1 and the label over A5:C6 are shown whole (the
        // cells with content end at A5).
        const TSheetLayout& l = r.Model().Layout();
        EXPECT_EQ(l.area.c1, 1);
        EXPECT_EQ(l.area.c2, 5);
        EXPECT_EQ(l.area.r1, 1);
        EXPECT_EQ(l.area.r2, 6);
        // The title's text runs on past column A.
        const TInk title = InkLines(r, r.Left(2), r.Right(2), r.Top(1), r.Bottom(1));
        EXPECT_GT(title.bands, 0);
        if (HasFailure()) r.Save(std::string("/tmp/krv-render-merged-") + writer + ".png");
    }
}

}  // namespace
}  // namespace krv::render
