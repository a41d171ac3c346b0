// Rules of the in-place editor: number normalisation, spin steps, list search and popups.
#include <gtest/gtest.h>

#include "ListSearch.h"
#include "NumberText.h"
#include "PopupPlacement.h"
#include "SpinRules.h"

namespace krv {
namespace {

TEST(NumberText, NormalisationTable) {
    // The rows expect "-" to become "-0". Integers stop at 2147483647. Floats keep 15 significant
    // digits, so 0.1234567890123456 becomes 0.123456789012346. Float exponents are written with a
    // capital E: 1e20 becomes 1E20, and 0.0000015 becomes 1.5E-6. String columns pass through
    // unchanged.
    const TInputDataType I = TInputDataType::dtInteger, F = TInputDataType::dtFloat,
                         S = TInputDataType::dtString;
    struct Row {
        const char* text;
        TInputDataType type;
        const char* result;  // nullptr: refused
    } rows[] = {
        {"007", I, "7"},
        {"-", I, "-0"},
        {"abc", I, nullptr},
        {"", I, ""},
        {"+5", I, "5"},
        {" 12", I, "12"},
        {"-0012", I, "-12"},
        {"3.", I, nullptr},
        {"12a", I, nullptr},
        {"2147483647", I, "2147483647"},
        {"2147483648", I, nullptr},
        {"--1", I, nullptr},
        {"3.", F, "3"},
        {"-", F, "-0"},
        {"-.", F, "-0"},
        {"abc", F, nullptr},
        {"007", F, "7"},
        {"1.50", F, "1.5"},
        {"0.1", F, "0.1"},
        {"-2.25", F, "-2.25"},
        {"1e3", F, "1000"},
        {"1e20", F, "1E20"},
        {"0.0001", F, "0.0001"},
        {"0.00001", F, "0.00001"},
        {"0.0000015", F, "1.5E-6"},
        {"1e15", F, "1E15"},
        {"123456789012345", F, "123456789012345"},
        {"0.1234567890123456", F, "0.123456789012346"},
        {"1,5", F, nullptr},
        {"inf", F, nullptr},
        {"nan", F, nullptr},
        {"0x10", F, nullptr},
        {"1.2.", F, nullptr},
        {"", F, ""},
        {"abc", S, "abc"},
        {"007", S, "007"},
    };
    for (const Row& r : rows) {
        // An empty optional means the text is refused.
        std::optional<std::string> got = NormaliseCellNumber(r.text, r.type);
        if (r.result == nullptr)
            EXPECT_FALSE(got.has_value()) << r.text;
        else
            EXPECT_EQ(got.value_or("<refused>"), r.result) << r.text;
    }
    // The caret moves back by one, but not below zero: 3 gives 2, and 0 stays 0.
    EXPECT_EQ(CaretAfterRollback(3), 2);
    EXPECT_EQ(CaretAfterRollback(0), 0);
}

TEST(SpinRules, StepsLimitsAndEmptyText) {
    TMOSpinButtonOption unbounded;  // 0 and 0: no limits
    // Without limits, empty text steps to 1 or -1 as though it were 0. Text that is not an integer
    // gives no result, and the largest int does not step past itself.
    EXPECT_EQ(SpinStep("", unbounded, true), "1");
    EXPECT_EQ(SpinStep("", unbounded, false), "-1");
    EXPECT_EQ(SpinStep("41", unbounded, true), "42");
    EXPECT_EQ(SpinStep("-3", unbounded, false), "-4");
    EXPECT_EQ(SpinStep("abc", unbounded, true), std::nullopt);
    EXPECT_EQ(SpinStep("2147483647", unbounded, true), "2147483647");

    TMOSpinButtonOption oneToFive{1, 5, 1};
    std::string text = "3";
    // From 3 the five up steps give 4, 5, 5, 5, 5, so the value stops at the limit.
    for (int i = 0; i < 5; ++i) text = *SpinStep(text, oneToFive, true);
    EXPECT_EQ(text, "5");
    EXPECT_EQ(SpinStep("9", oneToFive, true), "5");  // a typed 9 is limited on the next step
    // With limits, empty text yields 1 for either direction.
    EXPECT_EQ(SpinStep("", oneToFive, false), "1");
    EXPECT_EQ(SpinStep("", oneToFive, true), "1");

    TMOSpinButtonOption byTen{10, 0, 0};
    // With this option a down step moves by ten: 5 - 10 = -5.
    EXPECT_EQ(SpinStep("5", byTen, false), "-5");

    // Value of a text that is not an integer is MinValue.
    EXPECT_EQ(SpinValue("abc", oneToFive), 1);
    EXPECT_EQ(SpinValue("", oneToFive), 1);
    EXPECT_EQ(SpinValue("4", oneToFive), 4);
    // Values are only limited when limits are set: -7 stays -7 without them, and 0 is raised to 1.
    EXPECT_EQ(LimitSpinValue(-7, unbounded), -7);
    EXPECT_EQ(LimitSpinValue(0, oneToFive), 1);
}

TEST(ListSearch, FirstLetterTable) {
    // The search starts after the selected index and wraps around, comparing first characters
    // case-sensitively, and returns -1 when nothing matches. From 0, 'a' finds 1. From 1 it wraps
    // to 0. From -1 or 99 it finds 0. From 2, 'b' finds the selected item 2 again, and 'A' finds
    // 3.
    std::vector<std::string> items = {"apple", "avocado", "banana", "Apricot", "日本", ""};
    struct Row {
        int selected;
        char32_t typed;
        int found;
    } rows[] = {
        {0, U'a', 1}, {1, U'a', 0},  {-1, U'a', 0}, {0, U'b', 2}, {2, U'b', 2},  {0, U'A', 3},
        {3, U'A', 3}, {0, U'c', -1}, {0, U'日', 4}, {5, U'a', 0}, {99, U'a', 0}, {0, U'\0', -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FindByFirstLetter(items, r.selected, r.typed), r.found)
            << r.selected << " " << static_cast<int>(r.typed);
    // An empty list finds nothing.
    EXPECT_EQ(FindByFirstLetter({}, -1, U'a'), -1);
    // The example of three items a, a, b with the first selected.
    std::vector<std::string> aab = {"a1", "a2", "b1"};
    EXPECT_EQ(FindByFirstLetter(aab, 0, U'a'), 1);
    EXPECT_EQ(FindByFirstLetter(aab, 1, U'a'), 0);
    EXPECT_EQ(FindByFirstLetter(aab, 0, U'A'), -1);
    EXPECT_EQ(FirstCodePoint("\xE6"), U'\0');  // truncated sequence
}

TEST(PopupPlacement, ListHeightAndSide) {
    // These rows give one row more than the item count, at most eleven: 3 items at height 11 give
    // 4 × 11 = 44, 0 items give 11, and 10 or 20 items give 11 × 11 = 121.
    EXPECT_EQ(PopListHeight(11, 3), 44);
    EXPECT_EQ(PopListHeight(11, 0), 11);
    EXPECT_EQ(PopListHeight(11, 10), 121);
    EXPECT_EQ(PopListHeight(11, 20), 121);
    EXPECT_EQ(PopListHeight(16, 20), 176);
    // Below the editor when it fits, above when the screen ends first.
    EXPECT_EQ(PopupTop(100, 20, 44, 600), 120);
    // 536 + 20 = 556, and 556 + 44 = 600 still fits, so the list goes below. At 537, 557 + 44 =
    // 601 does not fit, so the list goes above at 537 - 44 = 493. Likewise 560 - 140 = 420.
    EXPECT_EQ(PopupTop(536, 20, 44, 600), 556);
    EXPECT_EQ(PopupTop(537, 20, 44, 600), 493);
    EXPECT_EQ(PopupTop(560, 20, 140, 600), 420);
}

}  // namespace
}  // namespace krv
