// What the login reads of the menu file and the region file.
#include <gtest/gtest.h>

#include "MenuFile.h"
#include "RegionFile.h"

namespace krv {
namespace {

// The byte order mark before the header is dropped, and the caption is the text after the header's
// tab. The line with nothing before its tab is not counted. The quotes around the last value are
// removed, while the ";" and the tab inside them stay part of the startup text.
TEST(MenuFile, CaptionEntriesAndStartup) {
    TMenuFile m;
    ASSERT_TRUE(
        ParseMenuFile("\xEF\xBB\xBFKRVMENU\t北工場\r\n"
                      "Plant/Overview\tOVERVIEW.KRVE\r\n"
                      "\tA line without a path\r\n"
                      "Start\t\"sub\\Startup.krve;[!A]\t[!B]\"\r\n",
                      m));
    EXPECT_EQ(m.caption, "北工場");
    EXPECT_EQ(m.model.EntryCount(), 2u) << "the line without a path is skipped";
    EXPECT_EQ(m.model.Startup(), "sub\\Startup.krve;[!A]\t[!B]");
}

TEST(MenuFile, LineWithoutATabFailsAndIsNamed) {
    TMenuFile m;
    TMenuBadLine bad;
    EXPECT_FALSE(
        ParseMenuFile("KRVMENU\tPlant\r\nA\tA.KRVE\r\nBroken line without a tab\r\n", m, &bad));
    EXPECT_EQ(bad.number, 3);
    EXPECT_EQ(bad.text, "Broken line without a tab");
    EXPECT_EQ(m.model.EntryCount(), 0u);
}

// The caption is everything after the first tab, further tabs included. With no tab, or nothing
// after it, the fallback name is used. Empty text fails, while a header with no entries parses.
TEST(MenuFile, CaptionNeedsTextAfterTheFirstTab) {
    EXPECT_EQ(CaptionOf("header"), "KRVViewer");
    EXPECT_EQ(CaptionOf("header\t"), "KRVViewer");
    EXPECT_EQ(CaptionOf("\tA\tB"), "A\tB");
    TMenuFile m;
    EXPECT_FALSE(ParseMenuFile("", m));
    EXPECT_TRUE(ParseMenuFile("\tOnly a header", m));
    EXPECT_EQ(m.caption, "Only a header");
    EXPECT_EQ(m.model.EntryCount(), 0u);
}

// Only lines holding a whole integer are kept: "$1F" is read as hex, giving 31, while "8x", words
// and blank lines are dropped. The text keeps each accepted line as written, each followed by a
// comma.
TEST(RegionFile, KeepsWholeIntegersAsWritten) {
    const TRegionList r = ParseRegionFile("3\r\nnot a number\r\n7\r\n\r\n$1F\r\n8x\r\n");
    EXPECT_EQ(r.ids, (std::vector<int32_t>{3, 7, 31}));
    EXPECT_EQ(r.text, "3,7,$1F,");
    EXPECT_TRUE(ParseRegionFile("").ids.empty());
    EXPECT_EQ(ParseRegionFile("").text, "");
}

}  // namespace
}  // namespace krv
