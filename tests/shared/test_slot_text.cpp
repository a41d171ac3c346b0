// Texts of the shared block: UTF-16 fields cut at a code-point boundary.
#include <gtest/gtest.h>

#include <string>

#include "SlotText.h"

namespace krv {
namespace {

struct TCut {
    std::string in;
    size_t units;
    std::string out;
};

class SlotTextCut : public ::testing::TestWithParam<TCut> {};

TEST_P(SlotTextCut, KeepsWholeCodePointsBeforeTheZero) {
    const TCut& c = GetParam();
    char16_t field[8];
    std::fill(std::begin(field), std::end(field), u'#');
    PutSlotText(field, c.units, c.in);
    EXPECT_EQ(GetSlotText(field, c.units), c.out);
    // Never past the field, and the rest of it is zero.
    for (size_t i = c.units; i < 8; ++i) EXPECT_EQ(field[i], u'#');
    bool zeroSeen = false;
    for (size_t i = 0; i < c.units; ++i) {
        zeroSeen = zeroSeen || field[i] == 0;
        if (zeroSeen) {
            EXPECT_EQ(field[i], 0) << i;
        }
    }
    EXPECT_TRUE(zeroSeen);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SlotTextCut,
    ::testing::Values(TCut{"", 4, ""}, TCut{"abc", 4, "abc"}, TCut{"abcd", 4, "abc"},
                      TCut{"プラント", 4, "プラン"},
                      // A pair that would need units 3 and 4 of a 4-unit field is left out.
                      TCut{"ab\xF0\x9F\x98\x80", 4, "ab"},
                      TCut{"a\xF0\x9F\x98\x80", 4, "a\xF0\x9F\x98\x80"},
                      // Bytes that are not UTF-8 become U+FFFD.
                      TCut{"a\xFF"
                           "b",
                           4,
                           "a\xEF\xBF\xBD"
                           "b"},
                      TCut{"\xED\xA0\x80", 4, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}));

TEST(SlotText, ReaderStopsAtTheFieldEndWithoutAZero) {
    const char16_t full[3] = {u'x', u'y', u'z'};
    EXPECT_EQ(GetSlotText(full, 3), "xyz");
}

TEST(SlotText, UnpairedSurrogatesReadAsReplacement) {
    const char16_t lone[4] = {0xD800, u'a', 0xDC00, 0};
    EXPECT_EQ(GetSlotText(lone, 4),
              "\xEF\xBF\xBD"
              "a\xEF\xBF\xBD");
    const char16_t cutPair[2] = {u'a', 0xD83D};
    EXPECT_EQ(GetSlotText(cutPair, 2), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace krv
