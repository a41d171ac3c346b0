// The trend file: round trip, defaults and clamps, failures that keep what was read, and
// the write-back rules.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "CatalogueCollation.h"
#include "TagBrowserModel.h"
#include "TrendDocument.h"
#include "TrendFile.h"

namespace krv {
namespace {

// Puts inner inside the KorvaneTrend root, after an XML declaration.
QByteArray Doc(const std::string& inner) {
    return QByteArray::fromStdString("<?xml version=\"1.0\"?><KorvaneTrend>" + inner +
                                     "</KorvaneTrend>");
}

// SetCaption keeps the whole text in fCaption0 and takes fCaption1 up to the first ';'. Decimals
// come from leading digits after it, and a leading space is allowed. No ';' gives 999. A ';' with
// no digits, or with a minus, gives 0. A number too large is held at 1000000.
TEST(TrendCaption, Syntax) {
    struct Case {
        const char* text;
        const char* caption1;
        int decimals;
    };
    for (const Case& c :
         {Case{"Flow;2", "Flow", 2}, Case{"Flow;2x", "Flow", 2}, Case{"Flow;", "Flow", 0},
          Case{"Flow; 3", "Flow", 3}, Case{"Flow", "Flow", 999}, Case{"A;1;2", "A", 1},
          Case{"A;-2", "A", 0}, Case{"A;99999999999999999999", "A", 1000000}}) {
        TTrendItem pen;
        SetCaption(pen, c.text);
        EXPECT_EQ(pen.fCaption0, c.text);
        EXPECT_EQ(pen.fCaption1, c.caption1) << c.text;
        EXPECT_EQ(pen.fiZeroP, c.decimals) << c.text;
    }
}

// SortCatalogueCollated orders lines by the locale's collation with case ignored. So where
// accented letters fall depends on the locale: in en_US they sit with their base letter, in sv_SE
// after Z.
TEST(TrendCatalogueOrder, CaseInsensitiveInTheUsersCollation) {
    using Strings = std::vector<std::string>;
    const Strings lines = {"zebra\tZ", "Äpfel\tA1",  "apple\tA2", "Banana\tB", "école\tE",
                           "Ecole\tE", "eclair\tE3", "ZULU\tZ2",  "Öl\tO1",    "oil\tO2"};
    struct Case {
        const char* locale;
        Strings paths;
    };
    for (const Case& c : {
             // Accented letters sort with their base letter, letter case aside.
             Case{"en_US",
                  {"Äpfel", "apple", "Banana", "eclair", "Ecole", "école", "oil", "Öl", "zebra",
                   "ZULU"}},
             // Swedish puts Ä and Ö after Z.
             Case{"sv_SE",
                  {"apple", "Banana", "eclair", "Ecole", "école", "oil", "zebra", "ZULU", "Äpfel",
                   "Öl"}},
         }) {
        // Only the path before the first tab is compared with the expected order.
        Strings sorted = lines;
        SortCatalogueCollated(sorted, QLocale(QLatin1String(c.locale)));
        Strings paths;
        for (const std::string& l : sorted) paths.push_back(l.substr(0, l.find('\t')));
        EXPECT_EQ(paths, c.paths) << c.locale;
    }
    // Lines equal but for letter case keep their order.
    Strings same = {"TAG\tX", "tag\tx", "Tag\tX"};
    // The three lines compare equal once case is ignored, and they come out in their input order.
    SortCatalogueCollated(same, QLocale(QLatin1String("en_US")));
    EXPECT_EQ(same, (Strings{"TAG\tX", "tag\tx", "Tag\tX"}));

    // The browser lists folders and entries in that order.
    TTagBrowserModel browser;
    // The browser sorts with whatever SetSorter gave it, so its folder and entry names follow the
    // same en_US order.
    browser.SetSorter(
        [](Strings& l) { SortCatalogueCollated(l, QLocale(QLatin1String("en_US"))); });
    browser.SetCatalogue({"Zone/T1\tT1", "Öfen/T2\tT2", "oben\tT3", "Ärger/T4\tT4"});
    Strings listed;
    for (const TBrowserEntry& e : browser.Entries()) listed.push_back(e.text);
    EXPECT_EQ(listed, (Strings{"Ärger", "oben", "Öfen", "Zone"}));
}

// Indexes past 9 and below 0 fall back onto the palette: 10 and -5 both give colour 2. -1 instead
// returns 10.
TEST(TrendPalette, ColoursAndSize) {
    EXPECT_EQ(PenColor(0), 0xFFC00000u);
    EXPECT_EQ(PenColor(9), 0xFF7030A0u);
    EXPECT_EQ(PenColor(10), PenColor(2));
    EXPECT_EQ(PenColor(-5), PenColor(2));
    EXPECT_EQ(PenColor(-1), 10u);
}

// Writes a definition with characters that need escaping and values not exact in binary, reads it
// back and writes again. Fields survive, doubles appear with fifteen significant digits, and the
// empty catalogue line is dropped. The second write repeats the first byte for byte.
TEST(TrendFile, RoundTrip) {
    TTrendDefinition def;
    def.Reset();
    def.fEntire.fTitle = "Plant <1> & \"2\"";
    def.fEntire.fTitleFontSize = 14.5f;
    def.fEntire.fLineWeight = 2.25;
    // The float nearest 0.1 prints as 0.100000001490116 to fifteen digits, which is the text the
    // writer must produce.
    def.fEntire.fUnitFontSize = static_cast<float>(0.1);
    TTrendItem a;
    SetCaption(a, "Tank;1");
    a.fTag = "TANK_1.LEVEL";
    a.fChartType = ctStackedArea;
    a.fMarkerType = cmDiamond;
    a.fColor = 7;
    a.fUnit = "m\xC2\xB3";
    a.fMin = -1.5;
    // Rounded through single precision, so the fifteen-digit text read back equals the stored
    // value exactly.
    a.fMax = ThroughSingle(0.1);
    def.fItems = {a, TTrendItem{}};
    def.fslTrendList = {"Plant/Tank\tTANK_1.LEVEL\tm\t0\t10\t0\t3\t0", "", "B\tX"};
    def.fRange = 8;

    const QByteArray bytes = WriteTrendFile(def);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\""));
    EXPECT_TRUE(bytes.contains("UnitFontSize=\"0.100000001490116\"")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("Caption=\"Tank;1\""));
    EXPECT_TRUE(bytes.contains("Max=\"0.100000001490116\""));
    EXPECT_TRUE(bytes.contains("\n    <Items>")) << "indented";

    TTrendDefinition back;
    ASSERT_TRUE(ReadTrendFile(bytes, back));
    EXPECT_EQ(back.fEntire.fTitle, def.fEntire.fTitle);
    EXPECT_EQ(back.fEntire.fTitleFontSize, 14.5f);
    EXPECT_EQ(back.fEntire.fLineWeight, 2.25);
    EXPECT_EQ(back.fEntire.fUnitFontSize, def.fEntire.fUnitFontSize);
    ASSERT_EQ(back.fItems.size(), 2u);
    const TTrendItem& b = back.fItems[0];
    EXPECT_EQ(b.fCaption0, "Tank;1");
    EXPECT_EQ(b.fCaption1, "Tank");
    EXPECT_EQ(b.fiZeroP, 1);
    EXPECT_EQ(b.fTag, a.fTag);
    EXPECT_EQ(b.fChartType, ctStackedArea);
    EXPECT_EQ(b.fMarkerType, cmDiamond);
    EXPECT_EQ(b.fColor, 7);
    EXPECT_EQ(b.fUnit, a.fUnit);
    EXPECT_EQ(b.fMin, -1.5);
    EXPECT_EQ(b.fMax, 0.100000001490116);  // fifteen digits, as written
    // The empty line is not stored.
    EXPECT_EQ(back.fslTrendList,
              (std::vector<std::string>{def.fslTrendList[0], def.fslTrendList[2]}));
    EXPECT_EQ(back.fRange, 8);
    // Same bytes from the read-back definition, so reading keeps everything the writer puts out.
    EXPECT_EQ(WriteTrendFile(back), bytes);
}

// One row of the parameterised load test: the input, whether ReadTrendFile returns true, the pen
// count afterwards, and optional further checks.
struct LoadCase {
    const char* name;
    std::string xml;
    bool ok;
    size_t pens;
    // Checks of the loaded definition.
    void (*check)(const TTrendDefinition&);
};

class TrendLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(TrendLoadTest, Load) {
    const LoadCase& c = GetParam();
    TTrendDefinition def;
    // Three pens are set beforehand, so a case expecting 0 shows the old pens are cleared even
    // when reading fails.
    def.fItems.resize(3);  // what was there before is always replaced
    EXPECT_EQ(ReadTrendFile(QByteArray::fromStdString(c.xml), def), c.ok);
    EXPECT_EQ(def.fItems.size(), c.pens);
    if (c.check) c.check(def);
}

// n items tagged T0, T1 and so on, with no other attributes.
std::string Items(int n) {
    std::string s = "<Items>";
    for (int i = 0; i < n; ++i) s += "<Item Tag=\"T" + std::to_string(i) + "\"/>";
    return s + "</Items>";
}

// Each case runs as its own test, named by its name field, so a failure names the file shape that
// caused it.
INSTANTIATE_TEST_SUITE_P(
    Files, TrendLoadTest,
    ::testing::Values(
        LoadCase{"EmptyStream", "", false, 0, nullptr},
        LoadCase{"NoElementsGivesDefaults", Doc("").toStdString(), true, 0,
                 [](const TTrendDefinition& d) {
                     // A root with no children is valid, and every setting takes its default.
                     EXPECT_EQ(d.fEntire.fTitleFontSize, 12.0f);
                     EXPECT_EQ(d.fEntire.fLineWeight, 1.0);
                     EXPECT_EQ(d.fEntire.fUnitFontSize, 12.0f);
                     EXPECT_EQ(d.fRange, 0);
                 }},
        LoadCase{"FortyItemsGiveThirtyTwoPens", Doc(Items(40)).toStdString(), true, 32,
                 [](const TTrendDefinition& d) { EXPECT_EQ(d.fItems[31].fTag, "T31"); }},
        LoadCase{"ItemDefaults", Doc("<Items><Item/></Items>").toStdString(), true, 1,
                 [](const TTrendDefinition& d) {
                     // An Item with no attributes gets max 100, min 0, and 999 decimals, as a
                     // caption without ';' does.
                     EXPECT_EQ(d.fItems[0].fMax, 100);
                     EXPECT_EQ(d.fItems[0].fMin, 0);
                     EXPECT_EQ(d.fItems[0].fiZeroP, 999);
                 }},
        LoadCase{"OutOfRangeCodesGiveZero",
                 Doc("<Items><Item ChartType=\"7\" ChartMarker=\"-1\" Color=\"red\"/>"
                     "<Item ChartType=\"5\" ChartMarker=\"4\" Color=\"9\"/></Items>")
                     .toStdString(),
                 true, 2,
                 [](const TTrendDefinition& d) {
                     // ChartType 7 and ChartMarker -1 are out of range and give 0. Color "red"
                     // does not parse and gives 0. The values 5, 4 and 9 are kept as they are.
                     EXPECT_EQ(d.fItems[0].fChartType, ctLine);
                     EXPECT_EQ(d.fItems[0].fMarkerType, cmNone);
                     EXPECT_EQ(d.fItems[0].fColor, 0);
                     EXPECT_EQ(d.fItems[1].fChartType, ctStackedArea);
                     EXPECT_EQ(d.fItems[1].fMarkerType, cmTriangle);
                     EXPECT_EQ(d.fItems[1].fColor, 9);
                 }},
        LoadCase{"MaxBelowMinAreExchanged",
                 Doc("<Items><Item Max=\"10\" Min=\"50\"/><Item Max=\"x\" Min=\"inf\"/>"
                     "</Items>")
                     .toStdString(),
                 true, 2,
                 [](const TTrendDefinition& d) {
                     // Max 10 under Min 50 are exchanged. Max "x" and Min "inf" are unusable and
                     // take 100 and 0.
                     EXPECT_EQ(d.fItems[0].fMin, 10);
                     EXPECT_EQ(d.fItems[0].fMax, 50);
                     EXPECT_EQ(d.fItems[1].fMin, 0);
                     EXPECT_EQ(d.fItems[1].fMax, 100);
                 }},
        LoadCase{"OtherChildrenAndCommentsAreSkipped",
                 Doc("<Items><Pen/><Item Tag=\"A\"/></Items><TrendItemList>"
                     "<TrendItem>one</TrendItem><!-- note --><Other/><TrendItem>two"
                     "</TrendItem><TrendItem></TrendItem></TrendItemList>")
                     .toStdString(),
                 true, 1,
                 [](const TTrendDefinition& d) {
                     // Only Item children become pens and only non-empty TrendItem texts become
                     // lines. Other elements and comments are passed over.
                     EXPECT_EQ(d.fslTrendList, (std::vector<std::string>{"one", "two"}));
                 }},
        LoadCase{"RangeOutsideGivesZero", Doc("<Range>10</Range>").toStdString(), true, 0,
                 [](const TTrendDefinition& d) { EXPECT_EQ(d.fRange, 0); }},
        LoadCase{"RangeRead", Doc("<Range> 9 </Range>").toStdString(), true, 0,
                 [](const TTrendDefinition& d) { EXPECT_EQ(d.fRange, 9); }},
        LoadCase{"OtherRootFails", "<Trend><Items><Item/></Items></Trend>", false, 0, nullptr},
        LoadCase{"RangeWithElementsFailsAfterThePens",
                 Doc(Items(2) + "<Range><x/></Range>").toStdString(), false, 2, nullptr},
        LoadCase{"TrendItemWithElementsKeepsEarlierLines",
                 Doc("<TrendItemList><TrendItem>a</TrendItem><TrendItem><b/></TrendItem>"
                     "</TrendItemList>")
                     .toStdString(),
                 false, 0,
                 [](const TTrendDefinition& d) {
                     // A TrendItem holding an element fails the read, but the line read before it
                     // stays. Likewise pens read before a bad Range, or before malformed markup,
                     // remain in def.
                     EXPECT_EQ(d.fslTrendList, (std::vector<std::string>{"a"}));
                 }},
        LoadCase{"NotWellFormedKeepsThePensBefore",
                 "<KorvaneTrend>" + Items(3) + "<Items><Item></Items>", false, 3, nullptr},
        LoadCase{"TrailingGarbageFails", Doc(Items(1)).toStdString() + "<x>", false, 1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Files go into a QTemporaryDir that is removed with the fixture. Read returns an empty array for
// a file it cannot open.
class TrendDocumentTest : public ::testing::Test {
protected:
    std::string Write(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path.toStdString();
    }
    QByteArray Read(const std::string& path) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    const QByteArray twoPens = Doc(Items(2));
};

// Going by these cases the file name decides, not the directory: TREND.USER1 and myuser count as
// user files, while a file in a directory called user does not.
TEST_F(TrendDocumentTest, UserFilesAreWrittenBackOthersNot) {
    EXPECT_TRUE(TTrendDocument::IsUserFile("/p/TREND.USER1.KRVT"));
    EXPECT_TRUE(TTrendDocument::IsUserFile("/p/myuser.krvt"));
    EXPECT_FALSE(TTrendDocument::IsUserFile("/user/TREND01.KRVT"));

    const std::string user = Write("TREND.USER.KRVT", twoPens);
    {
        TTrendDocument doc;
        ASSERT_TRUE(doc.Load(twoPens, user));
        // After Touch, destroying the document writes the one-pen definition back over the user
        // file.
        EXPECT_TRUE(doc.AutoSaveOn());
        doc.Def().fItems.pop_back();
        doc.Touch();
    }  // written back at destruction
    TTrendDefinition back;
    ASSERT_TRUE(ReadTrendFile(Read(user), back));
    EXPECT_EQ(back.fItems.size(), 1u);

    const std::string plain = Write("TREND01.KRVT", twoPens);
    TTrendDocument doc;
    ASSERT_TRUE(doc.Load(twoPens, plain));
    EXPECT_FALSE(doc.AutoSaveOn());
    // For a file that is not a user file, AutoSave returns false and the bytes on disk stay as
    // written.
    EXPECT_FALSE(doc.AutoSave(plain));
    EXPECT_EQ(Read(plain), twoPens);
}

// AutoSave only writes over a file that exists. Once the file is removed it returns false and does
// not create it again.
TEST_F(TrendDocumentTest, AFileThatIsGoneIsNotCreated) {
    const std::string user = Write("TREND.USER.KRVT", twoPens);
    TTrendDocument doc;
    ASSERT_TRUE(doc.Load(twoPens, user));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(user)));
    doc.Touch();
    EXPECT_FALSE(doc.AutoSave(doc.SavePath()));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(user)));
}

TEST_F(TrendDocumentTest, AMalformedFileIsLeftUntouched) {
    // The root tag, the first 20 characters of the items and trailing garbage, so the document is
    // not well formed.
    const std::string bad = "<KorvaneTrend>" + Items(2).substr(0, 20) + "garbage";
    const std::string user = Write("TREND.USER.KRVT", QByteArray::fromStdString(bad));
    {
        // A failed Load keeps auto-save from writing, both after Touch and at destruction, so the
        // file keeps its original bytes.
        TTrendDocument doc;
        EXPECT_FALSE(doc.Load(QByteArray::fromStdString(bad), user));
        doc.Touch();
        EXPECT_FALSE(doc.AutoSave(doc.SavePath()));
    }
    EXPECT_EQ(Read(user).toStdString(), bad);
}

// With an empty path the bytes still load, but Viewer() is false and there is no file to save to.
TEST_F(TrendDocumentTest, NoPathMeansNoFile) {
    TTrendDocument doc;
    EXPECT_TRUE(doc.Load(twoPens, ""));
    EXPECT_FALSE(doc.Viewer());
    EXPECT_FALSE(doc.AutoSaveOn());
    EXPECT_EQ(doc.Def().fItems.size(), 2u);
}

// The demo trend file must load fully, and each of its pen tags must appear in the demo live
// values as "[!tag]" followed by a tab.
TEST(DemoTrend, LoadsWholeOverTagsThatMove) {
    QFile f(QStringLiteral(KRV_DEMO_DATA "/projects/DEMO/PLANT.KRVT"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TTrendDefinition def;
    ASSERT_TRUE(ReadTrendFile(f.readAll(), def));
    ASSERT_FALSE(def.fItems.empty());
    QFile live(QStringLiteral(KRV_DEMO_DATA "/live.tsv"));
    ASSERT_TRUE(live.open(QIODevice::ReadOnly));
    const QByteArray values = live.readAll();
    for (const TTrendItem& pen : def.fItems) {
        EXPECT_TRUE(values.contains(QByteArray::fromStdString("[!" + pen.fTag + "]\t")))
            << pen.fTag;
    }
}

}  // namespace
}  // namespace krv
