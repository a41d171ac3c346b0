// The pass over an XLSX package before the engine reads it: which parts it reads and in what
// encoding, and how it bounds what the engine would do with them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ColumnRuns.h"
#include "GnmWorkbookEngine.h"
#include "XlsxColours.h"
#include "XlsxFixture.h"
#include "XlsxPackage.h"
#include "XmlPartText.h"

namespace krv {
namespace {

std::string Repeat(const std::string& unit, size_t times) {
    std::string s;
    s.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i) s += unit;
    return s;
}

// The message of what f raises; "" when it raises nothing.
template <typename F>
std::string Refusal(F f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// ---- column spans ------------------------------------------------------------------------

TEST(ColumnRuns, LaterSpansWinWhereTheyOverlap) {
    struct TSpan {
        int32_t first, last;
        char value;
    };
    struct TRun {
        int32_t first, last;
        char value;
        bool operator==(const TRun&) const = default;
    };
    const struct {
        const char* name;
        std::vector<TSpan> spans;
        std::vector<TRun> runs;
    } cases[] = {
        {"none", {}, {}},
        {"apart", {{0, 2, 'a'}, {5, 6, 'b'}}, {{0, 2, 'a'}, {5, 6, 'b'}}},
        {"inside an earlier one",
         {{0, 9, 'a'}, {3, 4, 'b'}},
         {{0, 2, 'a'}, {3, 4, 'b'}, {5, 9, 'a'}}},
        {"over earlier ones", {{3, 4, 'b'}, {6, 6, 'c'}, {0, 9, 'a'}}, {{0, 9, 'a'}}},
        {"overlapping ends",
         {{0, 5, 'a'}, {3, 8, 'b'}, {7, 9, 'c'}},
         {{0, 2, 'a'}, {3, 6, 'b'}, {7, 9, 'c'}}},
        {"the same start", {{2, 8, 'a'}, {2, 4, 'b'}}, {{2, 4, 'b'}, {5, 8, 'a'}}},
        {"the same end", {{2, 8, 'a'}, {6, 8, 'b'}}, {{2, 5, 'a'}, {6, 8, 'b'}}},
        {"empty", {{5, 4, 'x'}}, {}},
    };
    for (const auto& c : cases) {
        TColumnRuns<char> runs;
        for (const TSpan& s : c.spans) runs.Assign(s.first, s.last, s.value);
        std::vector<TRun> got;
        for (const auto& [first, run] : runs.Runs()) got.push_back({first, run.last, run.value});
        EXPECT_EQ(got, c.runs) << c.name;
    }
    // A run per column at most, however many spans there were.
    TColumnRuns<int> many;
    for (int i = 0; i < 100000; ++i) many.Assign(i % 7, 16383 - i % 5, i);
    for (int c = 0; c < 16384; c += 2) many.Assign(c, c, -c);
    EXPECT_LE(many.Runs().size(), 16384u);
    // Column 1 last had the 99,996th span (99996 % 7 == 1).
    EXPECT_EQ(many.Runs().at(1).value, 99996);
}

std::string Cols(const std::string& inner) {
    return "<worksheet><cols>" + inner + "</cols><sheetData/></worksheet>";
}

// A sheet's column settings come out as one element per run of columns, with what the
// engine reads of them; elements over the whole sheet repeated 100,000 times took the
// engine most of a minute to apply.
TEST(XlsxColumnSpans, AreMergedIntoOneElementPerRun) {
    const std::string full = "<col min=\"1\" max=\"16384\" width=\"12.5\" customWidth=\"1\"/>";
    const struct {
        const char* name;
        std::string xml;
        std::string expected;
    } cases[] = {
        {"8,000 over the sheet", Cols(Repeat(full, 8000)), Cols(full)},
        {"100,000 over the sheet", Cols(Repeat(full, 100000)), Cols(full)},
        {"apart, as written",
         Cols("<col min=\"1\" max=\"2\" width=\"20\"/><col min=\"3\" max=\"3\" hidden=\"1\"/>"),
         Cols("<col min=\"1\" max=\"2\" width=\"20\"/><col min=\"3\" max=\"3\" hidden=\"1\"/>")},
        {"a later one wins",
         Cols("<col min=\"1\" max=\"10\" width=\"20\" style=\"3\"/><col min=\"4\" max=\"5\" "
              "width=\"9\"/>"),
         Cols("<col min=\"1\" max=\"3\" width=\"20\" style=\"3\"/><col min=\"4\" max=\"5\" "
              "width=\"9\"/><col min=\"6\" max=\"10\" width=\"20\" style=\"3\"/>")},
        {"in two blocks",
         "<cols><col min=\"2\" max=\"2\" width=\"7\"/></cols><cols><x:col min=\"1\" max=\"1\" "
         "width=\"8\"></x:col></cols>",
         "<cols><col min=\"1\" max=\"1\" width=\"8\"/><col min=\"2\" max=\"2\" "
         "width=\"7\"/></cols><cols></cols>"},
        {"one end alone, out of the sheet, backwards, none",
         Cols(
             "<col max=\"4\" width=\"5\"/><col min=\"9\" width=\"6\"/><col min=\"16000\" "
             "max=\"99999\" width=\"7\"/><col min=\"8\" max=\"6\" width=\"8\"/><col width=\"9\"/>"),
         Cols("<col min=\"4\" max=\"4\" width=\"5\"/><col min=\"9\" max=\"9\" width=\"6\"/><col "
              "min=\"16000\" max=\"16384\" width=\"7\"/>")},
        {"values as the parser gives them, other attributes left out",
         Cols("<col min=\"&#49;\" max=' 2' width=\"1&#48;\" bestFit=\"true\" collapsed=\"0\" "
              "outlineLevel=\"1\" x14:foo=\"bar\" customWidth=\"yes\"/>"),
         Cols("<col min=\"1\" max=\"2\" width=\"10\" bestFit=\"1\" outlineLevel=\"1\"/>")},
        // A drawing's anchor has col elements of its own.
        {"outside cols", "<xdr:from><xdr:col>3</xdr:col><xdr:row>1</xdr:row></xdr:from>",
         "<xdr:from><xdr:col>3</xdr:col><xdr:row>1</xdr:row></xdr:from>"},
    };
    for (const auto& c : cases) {
        TXlsxCounts counts;
        EXPECT_EQ(ConvertDateCells(c.xml, false, counts, true), c.expected) << c.name;
    }
}

// Sheets of many spans open with the width the last of them states, as fast as one.
TEST(XlsxColumnSpans, ManySpansOpenWithTheirWidth) {
    const std::string cell = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    auto engine = MakeGnmWorkbookEngine();
    auto widths = [&](const std::string& cols) {
        engine->Open(Xlsx(SheetXml(cell, "<cols>" + cols + "</cols>")));
        return std::vector<double>{engine->ColWidth(1, 1), engine->ColWidth(1, 700),
                                   engine->ColWidth(1, 16384)};
    };
    auto span = [](int width) {
        return "<col min=\"1\" max=\"16384\" width=\"" + std::to_string(width) +
               "\" customWidth=\"1\"/>";
    };
    const std::vector<double> once = widths(span(30));
    EXPECT_GT(once[0], widths(span(20))[0]);
    EXPECT_EQ(widths(Repeat(span(20), 7999) + span(30)), once);
    EXPECT_EQ(widths(Repeat(span(20), 99999) + span(30)), once);
}

// ---- parts -------------------------------------------------------------------------------

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";

// Letters that compress little.
std::string Letters(size_t n) {
    std::string s;
    uint32_t x = 7;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s += static_cast<char>('a' + (x >> 16) % 26);
    }
    return s;
}

// A gzip stream whose header claims a checksum that is wrong (the parser's input does not
// check it).
std::string GzipWithBadHeaderCrc(const std::string& text) {
    std::string gz = Gzip(text);
    gz[3] = '\x02';
    return gz.insert(10, "\xAB\xCD");
}

// A part is read as the engine's parser reads it: unwrapped when it is a gzip stream of XML,
// in the encoding it detects.
TEST(XlsxPass, PartsAreReadAsTheParserReadsThem) {
    const std::string text = kDecl + "<worksheet/>";
    const std::string asUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet/>";
    const std::string emf = std::string("\x01\0\0\0\x6C\0\0\0", 8) + std::string(5000, '<');
    const std::string large = "<a>" + std::string(size_t{2} << 20, ' ') + "</a>";
    const struct {
        const char* name;
        std::string bytes;
        TXmlPart part;
        std::string text;  // the part after, unless refused
        std::string refusal;
    } cases[] = {
        {"UTF-8", "<?xml version=\"1.0\"?><a/>", TXmlPart::xpXml, "<?xml version=\"1.0\"?><a/>",
         ""},
        {"UTF-8 with its mark", "\xEF\xBB\xBF<a/>", TXmlPart::xpXml, "\xEF\xBB\xBF<a/>", ""},
        {"blanks first", "\r\n <a/>", TXmlPart::xpXml, "\r\n <a/>", ""},
        {"a picture", "\x89PNG\r\n\x1A\n<c/>", TXmlPart::xpNone, "\x89PNG\r\n\x1A\n<c/>", ""},
        {"text", "c,d\n<c/>", TXmlPart::xpNone, "c,d\n<c/>", ""},
        {"empty", "", TXmlPart::xpNone, "", ""},
        {"UTF-16 with its mark", Utf16(text), TXmlPart::xpXml, asUtf8, ""},
        {"UTF-16, big-endian", Utf16(text, true), TXmlPart::xpXml, asUtf8, ""},
        {"UTF-16 without its mark", Utf16(text).substr(2), TXmlPart::xpXml, asUtf8, ""},
        {"UTF-16 beyond 16 bits",
         Utf16("<a>") + std::string("\x3D\xD8\x00\xDE", 4) + Utf16("</a>").substr(2),
         TXmlPart::xpXml, "<a>\xF0\x9F\x98\x80</a>", ""},
        {"UTF-16 marked binary", "\xFF\xFE\x01\x02\x03\x04", TXmlPart::xpNone,
         "\xFF\xFE\x01\x02\x03\x04", ""},
        {"UTF-16 halved", Utf16("<a>") + std::string("\x3D\xD8", 2) + Utf16("</a>").substr(2),
         TXmlPart::xpXml, "", "no valid UTF-16"},
        {"UTF-16 cut", Utf16("<a/>") + "x", TXmlPart::xpXml, "", "no valid UTF-16"},
        {"UCS-4", std::string("<\0\0\0?\0\0\0", 8), TXmlPart::xpXml, "", "encoding UCS-4"},
        {"EBCDIC", "\x4C\x6F\xA7\x94\x93@", TXmlPart::xpXml, "", "encoding EBCDIC"},
        {"UTF-7", "<?xml version=\"1.0\" encoding=\"UTF-7\"?>+ADw-a/+AD4-", TXmlPart::xpXml, "",
         "encoding UTF-7"},
        {"Latin-1", "<?xml version='1.0' encoding='ISO-8859-1'?><a/>", TXmlPart::xpXml,
         "<?xml version='1.0' encoding='ISO-8859-1'?><a/>", ""},
        {"Shift_JIS", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a/>", TXmlPart::xpXml,
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a/>", ""},
        {"gzip", Gzip(asUtf8), TXmlPart::xpXml, asUtf8, ""},
        {"gzip of UTF-16", Gzip(Utf16(text)), TXmlPart::xpXml, asUtf8, ""},
        {"gzip, a wrong header checksum", GzipWithBadHeaderCrc("<a/>"), TXmlPart::xpXml, "<a/>",
         ""},
        {"gzip cut short", Gzip("<a>" + Letters(100000)).substr(0, 30000), TXmlPart::xpXml, "", ""},
        {"gzip of a picture (.emz)", Gzip(emf), TXmlPart::xpNone, Gzip(emf), ""},
        {"gzip of gzip", Gzip(Gzip("<a/>")), TXmlPart::xpNone, Gzip(Gzip("<a/>")), ""},
        {"gzip past the budget", Gzip(large), TXmlPart::xpTooLarge, "", ""},
        {"gzip of UCS-4", Gzip(std::string("<\0\0\0?\0\0\0", 8)), TXmlPart::xpXml, "",
         "encoding UCS-4"},
    };
    for (const auto& c : cases) {
        std::string data = c.bytes;
        TXmlPart part = TXmlPart::xpNone;
        const std::string refusal = Refusal([&] { part = XmlPartText(data, size_t{1} << 20); });
        if (!c.refusal.empty()) {
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.name << ": " << refusal;
            continue;
        }
        EXPECT_EQ(refusal, "") << c.name;
        EXPECT_EQ(part, c.part) << c.name;
        if (c.part != TXmlPart::xpTooLarge && !c.text.empty()) {
            EXPECT_EQ(data, c.text) << c.name;
        }
    }
    // As much as inflates of a stream cut short.
    const std::string whole = "<a>" + Letters(100000);
    std::string cut = Gzip(whole).substr(0, 30000);
    ASSERT_EQ(XmlPartText(cut, size_t{1} << 20), TXmlPart::xpXml);
    EXPECT_GT(cut.size(), 20000u);
    EXPECT_LT(cut.size(), whole.size());
    EXPECT_EQ(cut, whole.substr(0, cut.size()));
}

TEST(XlsxPass, DocumentTypesAreRefused) {
    for (const char* prolog : {"<!DOCTYPE worksheet [<!ENTITY a \"b\">]>",
                               "<!DOCTYPE worksheet SYSTEM \"x.dtd\">", "<!doctype worksheet>"}) {
        TXlsxCounts counts;
        EXPECT_EQ(
            Refusal([&] { ConvertDateCells(std::string(prolog) + "<worksheet/>", false, counts); }),
            "the workbook declares a document type, which is not accepted")
            << prolog;
    }
    TXlsxCounts counts;
    EXPECT_EQ(Refusal([&] {
                  ConvertDateCells("<!-- <!DOCTYPE a> --><a><![CDATA[<!DOCTYPE a>]]></a>", false,
                                   counts);
              }),
              "");
}

// The rewrite stops at the cell that passes the budget: a sheet of bare cells that the
// rewrite makes several times longer is not rewritten whole before it is refused.
TEST(XlsxPass, TheCellBudgetStopsTheRewriteThere) {
    const std::string sheet = "<worksheet><sheetData>" +
                              Repeat("<row>" + Repeat("<c/>", 1000) + "</row>", 1000) +
                              "</sheetData></worksheet>";
    TXlsxBudget budget;
    budget.cells = 2500;
    TXlsxCounts counts;
    EXPECT_EQ(Refusal([&] { ConvertDateCells(sheet, false, counts, true, budget); }),
              "the workbook holds more than 2500 cells, more than a screen can show");
    EXPECT_EQ(counts.cells, 2501u);
}

// An array formula's range is counted as the engine reads it; a range it cannot read would
// leave it an array of any size, so the workbook is refused.
TEST(XlsxPass, ArrayFormulasAreCountedOverTheRangeTheEngineReads) {
    const struct {
        const char* ref;
        int cells;  // -1: refused
    } cases[] = {
        {"A1:B2", 4},       {"$a$1:$B$2", 4},    {"B2:A1", 4},
        {"C3", 1},          {"A1:&#66;2", 4},    {"A1:&#x000000000000042;2", 4},
        {"A1:XFD1", 16384}, {"A1:XFE1", -1},     {"A0:B2", -1},
        {"A01:B2", -1},     {"A1:B1048577", -1}, {"A1:B2 ", -1},
        {"A1:", -1},        {"A1:B2:C3", -1},    {"", -1},
        {"1:2", -1},        {"A:B", -1},
    };
    for (const auto& c : cases) {
        TXlsxCounts counts;
        const std::string xml = std::string("<c><f t=\"array\" ref=\"") + c.ref + "\">1</f></c>";
        const std::string refusal = Refusal([&] { ConvertDateCells(xml, false, counts); });
        if (c.cells < 0) {
            EXPECT_EQ(refusal, "the workbook holds an array formula whose range cannot be read")
                << c.ref;
        } else {
            EXPECT_EQ(refusal, "") << c.ref;
            EXPECT_EQ(counts.cells, static_cast<uint64_t>(c.cells)) << c.ref;
        }
    }
    // Written with a reference, and in a date cell whose value is rewritten after it.
    for (const std::string& cell :
         {std::string("<c><f t=\"&#97;rray\" ref=\"A1:Z100000\">1</f></c>"),
          std::string("<c><f t=\"&#0000000000000097;rray\" ref=\"A1:Z100000\">1</f></c>"),
          std::string("<c t=\"d\"><f t=\"array\" ref=\"A1:Z100000\">1</f><v>2024-03-07</v></c>")}) {
        TXlsxCounts counts;
        EXPECT_NE(Refusal([&] { ConvertDateCells(cell, false, counts, true); }).find("cells"),
                  std::string::npos)
            << cell;
    }
}

// The engine's reader sees a namespace declaration only where it expects one: a drawing's
// or chart's declarations on its elements (openpyxl declares "a" on each a:graphic) are
// made on the root as well, where they mean the same.
TEST(XlsxPass, NamespacesOfDrawingsAndChartsAreDeclaredOnTheirRoot) {
    std::string many = "<wsDr>";
    for (int i = 0; i < 40; ++i)
        many += "<p" + std::to_string(i) + ":e xmlns:p" + std::to_string(i) + "=\"u" +
                std::to_string(i) + "\"/>";
    many += "</wsDr>";
    const struct {
        const char* name;
        std::string xml;
        std::string expected;  // "": unchanged
    } cases[] = {
        {"openpyxl's drawing",
         "<wsDr xmlns=\"D\"><graphicFrame><a:graphic xmlns:a=\"A\"><c:chart xmlns:c=\"C\" "
         "xmlns:r=\"R\" r:id=\"rId1\"/></a:graphic></graphicFrame></wsDr>",
         "<wsDr xmlns:a=\"A\" xmlns:c=\"C\" xmlns:r=\"R\" xmlns=\"D\"><graphicFrame><a:graphic "
         "xmlns:a=\"A\"><c:chart xmlns:c=\"C\" xmlns:r=\"R\" "
         "r:id=\"rId1\"/></a:graphic></graphicFrame></wsDr>"},
        {"a chart, after a declaration and a comment",
         "<?xml version=\"1.0\"?><!-- <x> --><c:chartSpace\nxmlns:c=\"C\"><c:spPr><a:ln "
         "xmlns:a='A'/></c:spPr></c:chartSpace>",
         "<?xml version=\"1.0\"?><!-- <x> --><c:chartSpace "
         "xmlns:a='A'\nxmlns:c=\"C\"><c:spPr><a:ln "
         "xmlns:a='A'/></c:spPr></c:chartSpace>"},
        {"declared on the root already", "<wsDr xmlns:a=\"A\"><a:g xmlns:a=\"A\"/></wsDr>", ""},
        {"a prefix bound to two names", "<wsDr><x:a xmlns:x=\"1\"/><x:b xmlns:x=\"2\"/></wsDr>",
         ""},
        {"a prefix the root binds otherwise", "<wsDr xmlns:a=\"A\"><a:g xmlns:a=\"B\"/></wsDr>",
         ""},
        {"a name the root binds to another prefix",
         "<wsDr xmlns:xdr=\"D\"><d:g xmlns:d=\"D\"/></wsDr>", ""},
        {"a name two prefixes stand for",
         "<wsDr><p:a xmlns:p=\"N\"/><q:b xmlns:q=\"N\"/><c:d xmlns:c=\"C\"/></wsDr>",
         "<wsDr xmlns:c=\"C\"><p:a xmlns:p=\"N\"/><q:b xmlns:q=\"N\"/><c:d "
         "xmlns:c=\"C\"/></wsDr>"},
        {"reserved prefixes, no name",
         "<wsDr><a xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" xmlns:xmlns=\"x\" "
         "xmlns:e=\"\"/></wsDr>",
         ""},
        {"a declaration that does not read", "<wsDr><a:g xmlns:a=A/></wsDr>", ""},
        {"another part", "<worksheet><drawing xmlns:r=\"R\" r:id=\"rId1\"/></worksheet>", ""},
        {"an empty root", "<wsDr/><a:g xmlns:a=\"A\"/>", ""},
        {"the first 32 prefixes", many,
         [&] {
             std::string root = "<wsDr";
             for (int i = 0; i < 32; ++i)
                 root += " xmlns:p" + std::to_string(i) + "=\"u" + std::to_string(i) + "\"";
             return root + many.substr(5);
         }()},
    };
    for (const auto& c : cases) {
        TXlsxCounts counts;
        EXPECT_EQ(ConvertDateCells(c.xml, false, counts, true),
                  c.expected.empty() ? c.xml : c.expected)
            << c.name;
    }
    // With the colour of an element changed too.
    const TXlsxColours colours;
    TXlsxCounts counts;
    EXPECT_EQ(ConvertDateCells("<wsDr><color rgb=\"123456\"/><a:g xmlns:a=\"A\"/></wsDr>", false,
                               counts, true, {}, &colours),
              "<wsDr xmlns:a=\"A\"><color rgb=\"FF123456\"/><a:g xmlns:a=\"A\"/></wsDr>");
}

// A sheet is read whatever its part is named, and a workbook part too (its dates counted
// from 1904 when it says so); names that differ in letter case only name one part.
TEST(XlsxPass, PartsOfAnyNameAreRead) {
    const std::string rows =
        "<row><c t=\"d\" s=\"1\"><v>2024-03-07</v></c><c s=\"1\"><f>A1+1</f></c></row>";
    for (const char* name : {"sheet1.xml", "sheet1.XML", "sheet1.txt", "sheet1"}) {
        for (const char* book : {"workbook.xml", "Book.bin"}) {
            auto engine = MakeGnmWorkbookEngine();
            std::vector<TZipItem> items =
                XlsxParts(SheetXml(rows), StylesWithFormat("yyyy-mm-dd"), "date1904=\"1\"");
            items = RenamePart(RenamePart(items, "xl/worksheets/sheet1.xml", name),
                               "xl/workbook.xml", book);
            engine->Open(BuildZip(items));
            EXPECT_EQ(engine->ShownText(1, 1, 1), "2024-03-07") << name << " " << book;
            // The cell without its reference was given one.
            EXPECT_EQ(engine->ShownText(1, 1, 2), "2024-03-08") << name << " " << book;
        }
    }
    std::vector<TZipItem> twice = XlsxParts(SheetXml(""));
    twice.push_back({"XL/Worksheets/Sheet1.xml", SheetXml("")});
    EXPECT_EQ(Refusal([&] { PrepareXlsx(BuildZip(twice)); }),
              "the workbook cannot be read (two parts have one name)");
}

}  // namespace
}  // namespace krv
