/*
 * Checks that TrimTagText cuts trailing blanks and control characters but keeps leading blanks and
 * U+3000, that IsTagText accepts any trimmed text that starts with "[!", and that TagKey ignores
 * letter case, also of non-ASCII letters.
 */
#include <gtest/gtest.h>

#include "TagText.h"

namespace krv {
namespace {

struct TTagCase {
    const char* cell;
    bool tag;
    const char* registered;  // the trimmed text
};

class TagTextTest : public ::testing::TestWithParam<TTagCase> {};

TEST_P(TagTextTest, TrimsAndRecognises) {
    const TTagCase& c = GetParam();
    const std::string trimmed = TrimTagText(c.cell);
    EXPECT_EQ(IsTagText(trimmed), c.tag) << c.cell;
    EXPECT_EQ(trimmed, c.registered);
}

// Trimming runs before recognition, so "   " becomes "" and is no tag, while " [!A]" keeps its
// leading blank and fails.
INSTANTIATE_TEST_SUITE_P(
    Cells, TagTextTest,
    ::testing::Values(TTagCase{"[!TANK1.LEVEL]", true, "[!TANK1.LEVEL]"},
                      TTagCase{"[!A]   ", true, "[!A]"}, TTagCase{"[!A]\t\r\n\x01 ", true, "[!A]"},
                      TTagCase{" [!A]", false, " [!A]"},     // leading blank: no tag
                      TTagCase{"[!A] kg", true, "[!A] kg"},  // the whole text is the key
                      TTagCase{"[A]", false, "[A]"}, TTagCase{"[!", true, "[!"},
                      TTagCase{"", false, ""}, TTagCase{"   ", false, ""},
                      TTagCase{"[!Ü]\xE3\x80\x80", true, "[!Ü]\xE3\x80\x80"}));  // U+3000 stays

TEST(TagKey, LetterCaseDoesNotCount) {
    EXPECT_EQ(TagKey("[!Tank.Level]"), TagKey("[!TANK.level]"));
    EXPECT_EQ(TagKey("[!ÄÖ]"), TagKey("[!äö]"));
    EXPECT_NE(TagKey("[!A1]"), TagKey("[!A2]"));
}

}  // namespace
}  // namespace krv
