// Rules of the panel screen without a display: bar pictures, text styles, authority and the
// track-bar editor's numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "BarPicture.h"
#include "FieldText.h"
#include "GridAuthority.h"
#include "SVVal1.h"
#include "TrackRange.h"

namespace krv {
namespace {

// Inputs that are not finite numbers: the tables below expect a NaN value to draw like no value, a
// NaN or infinite range to give no picture, and StepCount and TTrackRange to ignore them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of the bar table; `want` is the whole expected geometry, and std::nullopt means
// BarGeometry gives no picture for that range.
struct BarCase {
    std::string name;
    int type;
    double v, max, min;
    std::optional<TBarGeometry> want;
};

class BarPictures : public ::testing::TestWithParam<BarCase> {};

TEST_P(BarPictures, HaveThisGeometry) {
    const BarCase& c = GetParam();
    EXPECT_EQ(BarGeometry(c.type, c.v, c.max, c.min), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BarPictures,
    ::testing::Values(
        BarCase{"HalfWithThumb", 3, 50, 100, 0, TBarGeometry{40, true, 36}},
        BarCase{"Full", 3, 100, 100, 0, TBarGeometry{72, true, 68}},
        BarCase{"Empty", 3, 0, 100, 0, TBarGeometry{8, true, 4}},
        BarCase{"ProgressHasNoThumb", 4, 50, 100, 0, TBarGeometry{40, false, 0}},
        BarCase{"NoMaximumCountsAsHundred", 3, 50, kNoValue, 0, TBarGeometry{40, true, 36}},
        BarCase{"NoMinimumCountsAsZero", 4, 50, 200, kNoValue, TBarGeometry{24, false, 0}},
        BarCase{"OffsetRange", 3, 15, 20, 10, TBarGeometry{40, true, 36}},
        // Past the track's end, up to the picture's edge.
        BarCase{"AboveMaximum", 4, 106.25, 100, 0, TBarGeometry{76, false, 0}},
        BarCase{"FarAboveMaximum", 3, 1e300, 100, 0, TBarGeometry{80, true, 80}},
        BarCase{"InfiniteValue", 3, kInf, 100, 0, TBarGeometry{80, true, 80}},
        BarCase{"BelowMinimum", 3, -1e300, 100, 0, TBarGeometry{8, true, -8}},
        // No value: the greyed track alone, whatever the range.
        BarCase{"NoValue", 3, kNoValue, 100, 0, TBarGeometry{8, false, 0, true}},
        BarCase{"NoValueProgress", 4, kNoValue, 100, 0, TBarGeometry{8, false, 0, true}},
        BarCase{"NoValueEmptyRange", 3, kNoValue, 10, 10, TBarGeometry{8, false, 0, true}},
        BarCase{"NaN", 3, kNaN, 100, 0, TBarGeometry{8, false, 0, true}},
        BarCase{"NaNMaximum", 3, 5, kNaN, 0, std::nullopt},
        BarCase{"EmptyRange", 3, 5, 10, 10, std::nullopt},
        BarCase{"NegativeRange", 4, 5, 0, 10, std::nullopt},
        BarCase{"InfiniteRangeAndValue", 3, kInf, kInf, 0, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// One style row: the field number, its attribute letters, and the expected colour, alignment and
// pixel size.
struct StyleCase {
    std::string name;
    int field;
    std::string attrs;
    uint32_t color;
    TTextAlign align;
    int size;
};

class TextStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(TextStyles, FollowDefaultsAndAttributes) {
    const StyleCase& c = GetParam();
    const TTextStyle s = FieldTextStyle(c.field, c.attrs);
    EXPECT_EQ(s.color, c.color);
    EXPECT_EQ(s.align, c.align);
    EXPECT_EQ(s.size, c.size);
}

// Fields 1 and 3 share one default and field 2 has its own. With several letters, R wins over C, C
// wins over L and S wins over B, and unknown letters change nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, TextStyles,
    ::testing::Values(StyleCase{"Text1Default", 1, "", 0xFF000000, TTextAlign::Left, 14},
                      StyleCase{"Text2Default", 2, "", 0xFF8B4513, TTextAlign::Right, 26},
                      StyleCase{"Text3Default", 3, "", 0xFF000000, TTextAlign::Left, 14},
                      StyleCase{"RightWinsOverCentre", 1, "CR", 0xFF000000, TTextAlign::Right, 14},
                      StyleCase{"CentreWinsOverLeft", 3, "LC", 0xFF000000, TTextAlign::Center, 14},
                      StyleCase{"LeftOnText2", 2, "L", 0xFF8B4513, TTextAlign::Left, 26},
                      StyleCase{"SmallWinsOverBig", 1, "BS", 0xFF000000, TTextAlign::Left, 14},
                      StyleCase{"BigOnText1", 1, "B", 0xFF000000, TTextAlign::Left, 26},
                      StyleCase{"SmallOnText2", 2, "S", 0xFF8B4513, TTextAlign::Right, 14},
                      StyleCase{"OtherLettersNothing", 3, "XYZ", 0xFF000000, TTextAlign::Left, 14}),
    [](const auto& info) { return info.param.name; });

// One authority row: the editor's authority text, the numbers the user holds, and whether the
// editor may open.
struct AuthCase {
    std::string name;
    std::string auth;
    std::vector<int32_t> list;
    bool open;
};

class Authority : public ::testing::TestWithParam<AuthCase> {};

TEST_P(Authority, OpensTheEditorOrNot) {
    EXPECT_EQ(GridAuthorised(GetParam().auth, GetParam().list), GetParam().open);
}

// An empty text or "0" opens for everyone. Otherwise the whole text must read as an int32_t that
// is held in the list, so "07" matches 7. "abc" does not count as 0, and a number too large for
// int32_t is refused rather than compared.
INSTANTIATE_TEST_SUITE_P(Table, Authority,
                         ::testing::Values(AuthCase{"EmptyForEveryone", "", {}, true},
                                           AuthCase{"ZeroForEveryone", "0", {}, true},
                                           AuthCase{"HeldNumber", "7", {1, 7, 9}, true},
                                           AuthCase{"MissingNumber", "7", {1, 2}, false},
                                           AuthCase{"EmptyList", "7", {}, false},
                                           AuthCase{"LeadingZero", "07", {7}, true},
                                           AuthCase{"NotANumber", "abc", {0, 7}, false},
                                           AuthCase{"NumberWithText", "7a", {7}, false},
                                           AuthCase{"TooLarge", "99999999999", {-1}, false}),
                         [](const auto& info) { return info.param.name; });

struct StepCase {
    std::string name;
    double count;
    int dir;
    double want;
};

class PlusMinus : public ::testing::TestWithParam<StepCase> {};

TEST_P(PlusMinus, AddHalfAndDropTheFraction) {
    double out = 0;
    ASSERT_TRUE(StepCount(GetParam().count, GetParam().dir, out));
    EXPECT_EQ(out, GetParam().want);
    // EXPECT_EQ counts -0 and 0 as equal, so only the sign bit check catches a negative zero.
    EXPECT_EQ(std::signbit(out), std::signbit(GetParam().want));  // never "-0"
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlusMinus,
    ::testing::Values(StepCase{"PlusFraction", 2.6, 1, 4}, StepCase{"MinusFraction", 2.6, -1, 2},
                      StepCase{"MinusNegative", -2.7, -1, -3},
                      StepCase{"PlusNegative", -2.7, 1, -1}, StepCase{"PlusWhole", 0, 1, 1},
                      StepCase{"MinusToZero", 0.2, -1, 0}, StepCase{"Huge", 1e300, 1, 1e300}),
    [](const auto& info) { return info.param.name; });

// A NaN or infinite count returns false and must leave `out` at its earlier 5.
TEST(PlusMinus, NoNumberIsNoStep) {
    double out = 5;
    EXPECT_FALSE(StepCount(kNaN, 1, out));
    EXPECT_FALSE(StepCount(kInf, -1, out));
    EXPECT_EQ(out, 5);
}

// On 0..100 a position of 25.5 is step 255 and step 500 is 50, so the steps divide the range
// evenly. A position of 150 is clamped to the maximum, which is the last step.
TEST(TrackRange, KeepsThePositionWithinTheRange) {
    TTrackRange t;
    t.SetMin(0);
    t.SetMax(100);
    t.SetPosition(150);
    EXPECT_EQ(t.Position(), 100);
    EXPECT_EQ(t.Step(), TTrackRange::kSteps);
    t.SetPosition(25.5);
    EXPECT_EQ(t.Position(), 25.5);
    EXPECT_EQ(t.Step(), 255);
    EXPECT_EQ(t.AtStep(500), 50);
    // Not finite: ignored.
    t.SetMax(kNaN);
    // SetMax(kNaN) and SetPosition(kInf) must both leave the earlier maximum and position in
    // place.
    t.SetPosition(kInf);
    EXPECT_EQ(t.Max(), 100);
    EXPECT_EQ(t.Position(), 25.5);
    // A maximum below the minimum takes the minimum with it.
    t.SetMax(-5);
    // After SetMax(-5) the range is -5..-5, so the position clamps to -5 and the empty range
    // reports step 0.
    EXPECT_EQ(t.Min(), -5);
    EXPECT_EQ(t.Position(), -5);
    EXPECT_EQ(t.Step(), 0);
}

TEST(TrackRange, HugeRangeStaysFinite) {
    TTrackRange t;
    // Max minus min here overflows a double to infinity; AtStep must still give finite values and
    // reach 1e308 exactly at the last step.
    t.SetMin(-1e308);
    t.SetMax(1e308);
    EXPECT_TRUE(std::isfinite(t.AtStep(700)));
    EXPECT_EQ(t.AtStep(TTrackRange::kSteps), 1e308);
    // The slider still shows where the position lies.
    t.SetPosition(0);
    // Position 0 lies halfway between -1e308 and 1e308, hence half of kSteps.
    EXPECT_EQ(t.Step(), TTrackRange::kSteps / 2);
    t.SetPosition(1e308);
    EXPECT_EQ(t.Step(), TTrackRange::kSteps);
}

}  // namespace
}  // namespace krv
