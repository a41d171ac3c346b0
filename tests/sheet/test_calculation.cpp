// Workbooks are calculated once when they open, numbers show at most 15 significant
// digits, and dates stored as ISO 8601 texts read as the dates they state.
#include <gtest/gtest.h>

#include <cstdio>

#include "ProcessorTime.h"
#include "SheetFixtures.h"
#include "XlsxFixture.h"
#include "XlsxPackage.h"

namespace krv {
namespace {

// Writers that leave the calculation to the reader store 0 (or nothing) as each result.
TEST(Calculation, StaleStoredResultsAreRecalculatedAtOpen) {
    const std::string rows =
        "<row r=\"1\"><c r=\"A1\"><f>2*3</f><v>0</v></c><c r=\"B1\"><v>4</v></c>"
        "<c r=\"C1\"><f>B1*A1</f><v>0</v></c><c r=\"D1\"><f>C1&amp;\"!\"</f></c></row>";
    auto engine = MakeGnmWorkbookEngine();
    engine->Open(Xlsx(SheetXml(rows)));
    EXPECT_EQ(engine->ShownText(1, 1, 1), "6");
    EXPECT_EQ(engine->ShownText(1, 1, 3), "24");
    EXPECT_EQ(engine->ShownText(1, 1, 4), "24!");
    // Afterwards only what depends on a written cell changes.
    engine->SetCellNumber(1, 1, 2, 5);
    engine->Recalc();
    EXPECT_EQ(engine->ShownText(1, 1, 3), "30");
}

// Functions the engine does not have (newer ones of other spreadsheet programs) would only
// give #NAME?: such a formula keeps the result the file holds, and what depends on it is
// calculated from that; without a stored result it says #NAME?.
TEST(Calculation, FormulasWithUnknownFunctionsKeepTheirStoredResults) {
    const std::string rows =
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>7</v></c>"
        "<c r=\"C1\"><f>_xlfn.XLOOKUP(1,A1:A1,B1:B1)</f><v>7</v></c>"
        "<c r=\"D1\"><f>C1+1</f><v>0</v></c>"
        "<c r=\"E1\" t=\"str\"><f>NOSUCHFUNCTION(A1)</f><v>kept</v></c>"
        "<c r=\"F1\"><f>NOSUCHFUNCTION(A1)</f></c></row>";
    auto engine = MakeGnmWorkbookEngine();
    engine->Open(Xlsx(SheetXml(rows)));
    EXPECT_EQ(engine->ShownText(1, 1, 3), "7");
    EXPECT_EQ(engine->ShownText(1, 1, 4), "8");
    EXPECT_EQ(engine->ShownText(1, 1, 5), "kept");
    EXPECT_EQ(engine->ShownText(1, 1, 6), "#NAME?");
}

// A log of 10,000 rows whose energy column and total were stored as 0.
TEST(Calculation, ALongLogIsCalculatedQuickly) {
    std::string rows;
    for (int r = 1; r <= 10000; ++r) {
        const std::string n = std::to_string(r);
        char power[32];
        std::snprintf(power, sizeof power, "%.2f", 100 + (r % 97) * 0.37);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + power + "</v></c><c r=\"B" + n +
                "\"><v>0.25</v></c><c r=\"C" + n + "\"><f>A" + n + "*B" + n +
                "</f><v>0</v></c></row>";
    }
    rows += "<row r=\"10001\"><c r=\"C10001\"><f>SUM(C1:C10000)</f><v>0</v></c></row>";
    double expected = 0;
    for (int r = 1; r <= 10000; ++r) {
        char power[32];
        std::snprintf(power, sizeof power, "%.2f", 100 + (r % 97) * 0.37);
        expected += std::stod(power) * 0.25;
    }
    const std::vector<uint8_t> bytes = Xlsx(SheetXml(rows));
    auto engine = MakeGnmWorkbookEngine();
    const double t0 = test::ProcessorSeconds();
    engine->Open(bytes);
    const double seconds = test::ProcessorSeconds() - t0;
    EXPECT_NEAR(engine->CellValue(1, 10001, 3).number, expected, 1e-6);
    EXPECT_EQ(engine->ShownText(1, 2, 3), "25.185");
    // Typically 0.1 s of processor time, about half a second in the sanitizer build.
    EXPECT_LT(seconds, 5.0);
}

// Running totals down a long log: each total depends on every row above it, more
// dependencies than the order is worked out from; the engine's own order calculates them.
TEST(Calculation, RunningTotalsOverALongLog) {
    std::string rows;
    for (int r = 1; r <= 5000; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>1.5</v></c><c r=\"B" + n + "\"><f>A" +
                n + "*2</f><v>0</v></c><c r=\"C" + n + "\"><f>SUM($B$1:B" + n +
                ")</f><v>0</v></c></row>";
    }
    auto engine = MakeGnmWorkbookEngine();
    engine->Open(Xlsx(SheetXml(rows)));
    EXPECT_EQ(engine->ShownText(1, 5000, 3), "15000");
    EXPECT_EQ(engine->ShownText(1, 2, 3), "6");
    engine->SetCellNumber(1, 1, 1, 2.5);
    engine->Recalc();
    EXPECT_EQ(engine->ShownText(1, 5000, 3), "15002");
}

// Values from the file, from tags and from formulas: "General" shows at most 15 significant
// digits, not the binary noise of the engine's extended precision.
TEST_P(WorkbookTest, GeneralShowsAtMost15SignificantDigits) {
    TWorkbookWriter w;
    w.SetInput(1, 1, 1, "0.55");
    w.SetInput(1, 1, 2, "55.000000000000007");
    w.SetInput(1, 1, 3, "1234.5678");
    w.SetText(1, 2, 1, "[!T]");
    w.SetInput(1, 2, 2, "=A2*3");
    w.SetInput(1, 2, 3, "=0.1+0.2");
    w.SetInput(1, 2, 4, "=A1*2");
    w.SetColWidth(1, 1, 200);
    w.SetColWidth(1, 2, 200);
    w.SetColWidth(1, 3, 200);
    w.SetColWidth(1, 4, 200);
    Load(w);
    engine->SetCellNumber(1, 2, 1, 78.4);
    engine->Recalc();
    const struct {
        int row, col;
        const char* shown;
    } cases[] = {
        {1, 1, "0.55"},  {1, 2, "55"},  {1, 3, "1234.5678"}, {2, 1, "78.4"},
        {2, 2, "235.2"}, {2, 3, "0.3"}, {2, 4, "1.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine->ShownText(1, c.row, c.col), c.shown) << c.row << "," << c.col;
}

KRV_BOTH_FORMATS(WorkbookTest);

// A date cell stored as an ISO 8601 text (t="d") shows the date and time it states, with
// no shift for its zone; in a 1904 workbook too.
TEST(Calculation, IsoDateCellsReadAsTheirDate) {
    const std::string rows =
        "<row r=\"1\"><c r=\"A1\" t=\"d\" s=\"1\"><v>2024-03-07T08:30:00Z</v></c>"
        "<c r=\"B1\" t=\"d\" s=\"1\"><v>2024-03-07T08:30:00.000+09:00</v></c>"
        "<c r=\"C1\" t=\"d\" s=\"1\"><v>1900-02-28</v></c>"
        "<c r=\"D1\"><f>A1+1</f></c></row>";
    for (const char* pr : {"", "date1904=\"1\""}) {
        auto engine = MakeGnmWorkbookEngine();
        engine->Open(Xlsx(SheetXml(rows), StylesWithFormat("yyyy-mm-dd hh:mm"), pr));
        EXPECT_EQ(engine->ShownText(1, 1, 1), "2024-03-07 08:30") << pr;
        EXPECT_EQ(engine->ShownText(1, 1, 2), "2024-03-07 08:30") << pr;
        EXPECT_EQ(engine->CellValue(1, 1, 4).number, engine->CellValue(1, 1, 1).number + 1) << pr;
        if (*pr == '\0') {
            EXPECT_EQ(engine->ShownText(1, 1, 3), "1900-02-28 00:00");
        }
    }
}

TEST(Calculation, IsoDateSerials) {
    const struct {
        const char* text;
        bool date1904;
        double serial;  // < 0: none
    } cases[] = {
        {"2024-03-07T08:30:00Z", false, 45358 + 8.5 / 24},
        {"2024-03-07", false, 45358},
        {"2024-03-07 08:30", false, 45358 + 8.5 / 24},
        {"2024-03-07T08:30:00-05:00", false, 45358 + 8.5 / 24},
        {"1900-03-01", false, 61},  // after the 1900 system's 29 February
        {"1900-02-28", false, 59},
        {"1900-01-01", false, 1},
        {"1899-12-30T06:00:00Z", false, 0.25},  // a time alone
        {"12:00:00", false, 0.5},
        {"1904-01-02", true, 1},
        {"1903-12-31", true, -1},
        {"1800-01-01", false, -1},
        {"2024-02-30", false, -1},
        {"2024-03-07T25:00", false, -1},
        {"2024", false, -1},
        {"", false, -1},
        {"2024-03-07Tx", false, -1},
    };
    for (const auto& c : cases) {
        const auto s = IsoDateSerial(c.text, c.date1904);
        if (c.serial < 0) {
            EXPECT_FALSE(s.has_value()) << c.text;
        } else {
            ASSERT_TRUE(s.has_value()) << c.text;
            EXPECT_NEAR(*s, c.serial, 1e-9) << c.text;
        }
    }
}

TEST(Calculation, DateCellsRewrittenAndCellsCounted) {
    TXlsxCounts counts;
    const std::string xml =
        "<x:row><x:c r=\"A1\" t=\"d\"><x:v>2024-03-07</x:v></x:c><x:c r=\"B1\" t=\"d\"/>"
        "<!-- <c t=\"d\"><v>2024-01-01</v></c> --><c t='d' s=\"2\"><v>not a date</v></c>"
        "<c r=\"C1\"><f t=\"array\" ref=\"C1:D3\">1</f></c></x:row>";
    EXPECT_EQ(ConvertDateCells(xml, false, counts),
              "<x:row><x:c r=\"A1\" t=\"n\"><x:v>45358</x:v></x:c><x:c r=\"B1\" t=\"d\"/>"
              "<!-- <c t=\"d\"><v>2024-01-01</v></c> --><c t='d' s=\"2\"><v>not a date</v></c>"
              "<c r=\"C1\"><f t=\"array\" ref=\"C1:D3\">1</f></c></x:row>");
    EXPECT_EQ(counts.cells, 4u + 5u);  // four cells, and five more under the array formula
    ConvertDateCells("<sheets><sheet name=\"a\"/><x:sheet name=\"b\"/></sheets><sheetData/>", false,
                     counts);
    EXPECT_EQ(counts.sheets, 2u);

    // A formula text far longer than spreadsheet programs allow, also inside CDATA.
    const std::string terms(100000, '1');
    for (const std::string& f : {"<f>" + terms + "</f>", "<x:f><![CDATA[" + terms + "]]></x:f>",
                                 "<definedName name=\"a\">" + terms + "</definedName>"}) {
        EXPECT_THROW(ConvertDateCells("<c>" + f + "</c>", false, counts), std::runtime_error)
            << f.substr(0, 20);
    }
    EXPECT_NO_THROW(ConvertDateCells("<c><f>" + terms.substr(0, 8000) + "</f></c>", false, counts));
}

// Elements whose end tag or value is far away or missing: each string is searched for
// once, not once per element to the part's end (a few MB of such cells took hours).
TEST(Calculation, PartsWithoutEndTagsAreReadInOnePass) {
    const auto repeat = [](const std::string& unit, size_t bytes) {
        std::string s;
        while (s.size() < bytes) s += unit;
        return s;
    };
    std::string formulas;  // blocks of formulas, each block just under the formula limit
    while (formulas.size() < (size_t{4} << 20)) formulas += repeat("<f>", 60000) + "</f>";
    const struct {
        const char* name;
        std::string xml;
    } cases[] = {
        {"date cells never closed", repeat("<c t=\"d\">", size_t{4} << 20)},
        {"values never closed", repeat("<x:c t=\"d\"><x:v>", size_t{4} << 20)},
        {"no values", repeat("<c t=\"d\"></c>", size_t{4} << 20)},
        {"formulas closed late", formulas},
        {"references never closed", "<row><c r=\"" + repeat("&#1", size_t{4} << 20) + "\"/></row>"},
    };
    for (const auto& c : cases) {
        TXlsxCounts counts;
        const double start = test::ProcessorSeconds();
        EXPECT_EQ(ConvertDateCells(c.xml, false, counts, true), c.xml) << c.name;
        // About 0.1 s of processor time, two in the sanitizer build; searching to the part's
        // end for every element takes hours.
        EXPECT_LT(test::ProcessorSeconds() - start, 20.0) << c.name;
    }
    // Many dates, each found where it is.
    TXlsxCounts counts;
    const std::string dates = ConvertDateCells(
        repeat("<c t=\"d\"><v>2024-03-07</v></c>", size_t{1} << 20), false, counts);
    size_t converted = 0;
    for (size_t at = dates.find("<v>45358</v>"); at != std::string::npos;
         at = dates.find("<v>45358</v>", at + 1))
        ++converted;
    EXPECT_EQ(converted, counts.cells);
    EXPECT_EQ(dates.find("2024"), std::string::npos);
}

// Cells and rows may leave out their references (the cell follows the one before, the row
// the row before); the engine drops such cells, so worksheets get them written in.
TEST(Calculation, CellsWithoutReferencesGetThem) {
    const struct {
        const char* name;
        std::string xml;
        std::string expected;
    } cases[] = {
        {"row and cells without", "<row><c><v>1</v></c><c t=\"d\"><v>2024-03-07</v></c><c/></row>",
         "<row><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"n\"><v>45358</v></c><c r=\"C1\"/></row>"},
        {"after a stated cell",
         "<x:row r=\"5\"><x:c r=\"Z5\"><x:v>3</x:v></x:c><x:c><x:v>4</x:v></x:c></x:row>",
         "<x:row r=\"5\"><x:c r=\"Z5\"><x:v>3</x:v></x:c><x:c "
         "r=\"AA5\"><x:v>4</x:v></x:c></x:row>"},
        {"rows follow", "<row r=\"2\"/><row><c/></row><row><c/><c/></row>",
         "<row r=\"2\"/><row><c r=\"A3\"/></row><row><c r=\"A4\"/><c r=\"B4\"/></row>"},
        {"past the last column", "<row><c r=\"XFD1\"/><c/></row>",
         "<row><c r=\"XFD1\"/><c/></row>"},
    };
    for (const auto& c : cases) {
        TXlsxCounts counts;
        EXPECT_EQ(ConvertDateCells(c.xml, false, counts, true), c.expected) << c.name;
        const auto refs = [](const std::string& x) {
            size_t n = 0;
            for (size_t at = x.find(" r="); at != std::string::npos; at = x.find(" r=", at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(refs(ConvertDateCells(c.xml, false, counts)), refs(c.xml))
            << c.name << ": not a worksheet";
    }
    // Read by the engine: the values land in their cells.
    auto engine = MakeGnmWorkbookEngine();
    engine->Open(
        Xlsx(SheetXml("<row><c><v>1</v></c><c><v>2</v></c></row><row><c><f>A1+B1</f></c></row>")));
    EXPECT_EQ(engine->CellValue(1, 1, 2).number, 2.0);
    EXPECT_EQ(engine->CellValue(1, 2, 1).number, 3.0);
}

}  // namespace
}  // namespace krv
