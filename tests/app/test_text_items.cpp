// Splitting rule, document commands, the menu file and the region file.
#include <gtest/gtest.h>

#include "DocumentCommand.h"
#include "ItemSplit.h"
#include "MenuFile.h"
#include "RegionFile.h"

namespace krv {
namespace {

struct TSplitCase {
    std::string text;
    char sep;
    std::vector<std::string> items;
};

class Split : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(Split, FollowsTheRule) {
    EXPECT_EQ(SplitItems(GetParam().text, GetParam().sep), GetParam().items);
}

// Empty text gives no items, and a trailing separator adds an empty item. Blanks are kept. Within
// quotes a separator is literal and a doubled quote gives one quote. An unclosed quote runs to the
// end. Text after a closing quote becomes its own item, as "q", "tail".
INSTANTIATE_TEST_SUITE_P(Texts, Split,
                         ::testing::Values(TSplitCase{"", ';', {}}, TSplitCase{"a", ';', {"a"}},
                                           TSplitCase{"a;b;", ';', {"a", "b", ""}},
                                           TSplitCase{";", ';', {"", ""}},
                                           TSplitCase{" a ;b", ';', {" a ", "b"}},
                                           TSplitCase{"\"x;y\";z", ';', {"x;y", "z"}},
                                           TSplitCase{"\"say \"\"hi\"\"\"", ';', {"say \"hi\""}},
                                           TSplitCase{"\"open;rest", ';', {"open;rest"}},
                                           TSplitCase{"\"q\"tail;n", ';', {"q", "tail", "n"}},
                                           TSplitCase{"a\tb\t", '\t', {"a", "b", ""}}));

// The first ";" item is the name. Each later item is split at tabs into a pair of its first two
// parts, so "extra" is ignored. A later pair for the same key replaces the earlier one, giving
// [!A] to [!E]. An item without a tab maps to the empty string.
TEST(DocumentCommand, NameAndRenamePairs) {
    const auto dc = SplitDocumentCommand("PUMP.KRVE;[!A]\t[!B];[!C]\t[!D]\textra;[!A]\t[!E];[!F]");
    EXPECT_EQ(dc.name, "PUMP.KRVE");
    EXPECT_EQ(dc.renames, (TRenameMap{{"[!A]", "[!E]"}, {"[!C]", "[!D]"}, {"[!F]", ""}}));
    EXPECT_TRUE(SplitDocumentCommand("").name.empty());
}

// The extension is taken only after the last backslash, so the dot in "dir.v2" does not count. It
// is returned upper-cased with its dot.
TEST(DocumentCommand, UpperExtensionAfterTheLastSeparator) {
    EXPECT_EQ(UpperExtension("sub\\a.krve"), ".KRVE");
    EXPECT_EQ(UpperExtension("LIST.KRVALARM"), ".KRVALARM");
    EXPECT_EQ(UpperExtension("dir.v2\\file"), "");
    EXPECT_EQ(UpperExtension("noext"), "");
}

// Blank lines, the line with an empty name and the line without a tab are left out here. Paths are
// kept as written, including the ":JPG:" prefix and the unquoted startup text. The expected
// startup is the "Start" entry's value, not the later "Start again" path or the image path
// containing "startup".
TEST(MenuFile, CaptionEntriesAndStartup) {
    TMenuFile m;
    ASSERT_TRUE(
        ParseMenuFile("\xEF\xBB\xBFKRVMENU\t北工場\r\n"
                      "Plant/Overview\tOVERVIEW.KRVE\r\n"
                      "\r\n"
                      "\tNO_PATH.KRVE\r\n"
                      "Broken line without a tab\r\n"
                      "Images\t:JPG:/photos/startup.jpg\r\n"
                      "Start\t\"sub\\Startup.krve;[!A]\t[!B]\"\r\n"
                      "Start again\tSTARTUP.KRVT\r\n",
                      m));
    EXPECT_EQ(m.caption, "北工場");
    EXPECT_EQ(m.entries, (std::vector<TMenuEntry>{{"Plant/Overview", "OVERVIEW.KRVE"},
                                                  {"Images", ":JPG:/photos/startup.jpg"},
                                                  {"Start", "sub\\Startup.krve;[!A]\t[!B]"},
                                                  {"Start again", "STARTUP.KRVT"}}));
    EXPECT_EQ(m.startup, "sub\\Startup.krve;[!A]\t[!B]");
}

// A file with only a header gives no entries and an empty startup.
TEST(MenuFile, CaptionNeedsTextAfterTheFirstTab) {
    EXPECT_EQ(CaptionOf("header"), "KRVViewer");
    EXPECT_EQ(CaptionOf("header\t"), "KRVViewer");
    EXPECT_EQ(CaptionOf("\tA\tB"), "A\tB");
    TMenuFile m;
    EXPECT_FALSE(ParseMenuFile("", m));
    EXPECT_TRUE(ParseMenuFile("\tOnly a header", m));
    EXPECT_TRUE(m.entries.empty());
    EXPECT_EQ(m.startup, "");
}

// With "not a number" and the blank line dropped, the comma text joins the three accepted lines in
// the order they were read.
TEST(RegionFile, KeepsWholeIntegersAsWritten) {
    const TRegionList r = ParseRegionFile("3\r\nnot a number\r\n7\r\n\r\n$1F\r\n8x\r\n");
    EXPECT_EQ(r.ids, (std::vector<int32_t>{3, 7, 31}));
    EXPECT_EQ(r.text, "3,7,$1F,");
    EXPECT_TRUE(ParseRegionFile("").ids.empty());
    EXPECT_EQ(ParseRegionFile("").text, "");
}

}  // namespace
}  // namespace krv
