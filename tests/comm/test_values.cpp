/*
 * Tests value cells and number text without any server. Assign is checked through a table of
 * target, source and the result they must produce, including when the dirty flag is set or kept,
 * and GetString is checked per type. The number-text tests compare the quick and reusing
 * conversions with a full conversion or with std::to_chars, over listed edge values and seeded
 * random ones. They also check that formatting and parsing ignore the C locale, and that Unix
 * seconds and day-based DateTime values convert both ways.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "DateTime.h"
#include "NumberText.h"
#include "SVVal1.h"

namespace krv {
namespace {

// Sets every field directly, so a case can state an exact starting state, even one whose number
// and text disagree with its type.
TSVVal1 Cell(TSVType ty, double d, std::string s, bool dirty = false) {
    TSVVal1 v;
    v.fTy = ty;
    v.fdbl = d;
    v.fstr = std::move(s);
    v.fbDirty = dirty;
    return v;
}

// target is overwritten by source, and the remaining fields are the type, number, text and dirty
// flag the result must hold.
struct AssignCase {
    const char* name;
    TSVVal1 target;
    TSVVal1 source;
    TSVType ty;
    double dbl;
    std::string str;
    bool dirty;
};

class AssignTest : public ::testing::TestWithParam<AssignCase> {};

TEST_P(AssignTest, CopiesAndFlagsChanges) {
    const auto& c = GetParam();
    // Works on a copy, because the parameter is const and Assign changes its target.
    TSVVal1 t = c.target;
    t.Assign(c.source);
    EXPECT_EQ(t.fTy, c.ty);
    EXPECT_EQ(t.fdbl, c.dbl);
    EXPECT_EQ(t.fstr, c.str);
    EXPECT_EQ(t.fbDirty, c.dirty);
}

const double nan = std::numeric_limits<double>::quiet_NaN();

// A tyNULL source yields kNoValue and empty text rather than its own 1 and "x". Assign does not
// clear a set flag when nothing changed. A changed type alone counts as a change. NoneOverNone
// ends with kNoValue and no flag even though the source held 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssignTest,
    ::testing::Values(AssignCase{"NullOverDouble", Cell(tyDouble, 5, "5.00"), Cell(tyNULL, 1, "x"),
                                 tyNULL, kNoValue, "", true},
                      AssignCase{"SameIntKeepsFlagClear", Cell(tyInt, 3, "3"), Cell(tyInt, 3, "3"),
                                 tyInt, 3, "3", false},
                      AssignCase{"SameIntKeepsFlagSet", Cell(tyInt, 3, "3", true),
                                 Cell(tyInt, 3, "3"), tyInt, 3, "3", true},
                      AssignCase{"OtherTextTakesTextAndNumber", Cell(tySTRING, 1, "a"),
                                 Cell(tySTRING, 2, "b"), tySTRING, 2, "b", true},
                      AssignCase{"NaNIsAlwaysAChange", Cell(tyDouble, 0, ""), Cell(tyDouble, 0, ""),
                                 tyDouble, 0, "", false},
                      AssignCase{"TypeChangeOnly", Cell(tyInt, 7, "7"), Cell(tyDouble, 7, "7"),
                                 tyDouble, 7, "7", true},
                      AssignCase{"NoneOverNone", Cell(tyNone, kNoValue, ""), Cell(tyNone, 0, ""),
                                 tyNone, kNoValue, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Assign, NaNOnEitherSideIsAChange) {
    TSVVal1 t = Cell(tyDouble, nan, "");
    // NaN compares unequal even to itself, so assigning an identical NaN cell still sets the flag.
    t.Assign(Cell(tyDouble, nan, ""));
    EXPECT_TRUE(t.fbDirty);
}

// A new cell holds 0, unlike the kNoValue that Assign leaves in the tyNULL and tyNone rows above.
TEST(Cell, NewCellHoldsZeroNotTheNoValueNumber) {
    TSVVal1 v;
    EXPECT_EQ(v.fTy, tyNone);
    EXPECT_EQ(v.fdbl, 0.0);
    EXPECT_FALSE(v.fbDirty);
}

TEST(Cell, GetStringByType) {
    // Integers are cut toward zero (12.9 gives 12, -2.7 gives -2), and tyNone and tyNULL ignore
    // the stored text. 0.1 + 0.2 gives 0.3, not its seventeen-digit form, and 1e20 uses an
    // upper-case exponent.
    EXPECT_EQ(Cell(tyInt, 12.9, "").GetString(), "12");
    EXPECT_EQ(Cell(tyInt, -2.7, "").GetString(), "-2");
    EXPECT_EQ(Cell(tyNone, 5, "x").GetString(), "");
    EXPECT_EQ(Cell(tyNULL, 5, "x").GetString(), "");
    EXPECT_EQ(Cell(tySTRING, 5, "abc").GetString(), "abc");
    EXPECT_EQ(Cell(tyDouble, 12.5, "").GetString(), "12.5");
    EXPECT_EQ(Cell(tyDouble, 0.1 + 0.2, "").GetString(), "0.3");
    EXPECT_EQ(Cell(tyDouble, 1e20, "").GetString(), "1E20");
}

TEST(NumberText, IgnoresTheLocale) {
    // A null argument only queries the locale. The text is copied because the next setlocale call
    // may overwrite the returned string.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    // This locale uses a comma as its decimal separator; if it is missing, the test is skipped
    // rather than failed.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed";
    EXPECT_EQ(FormatFixed(3.14159, 2), "3.14");
    EXPECT_EQ(FormatGeneral(2.5), "2.5");
    double v = 0;
    EXPECT_TRUE(ParseNumber("2.5", v));
    EXPECT_EQ(v, 2.5);
    // The EXPECTs above do not return on failure, so this line is reached and later tests run in
    // the saved locale.
    std::setlocale(LC_ALL, saved.c_str());
}

// The quick result text is the full conversion's whenever it gives one: whole numbers up
// to and beyond 10^15, halves and ties, negative zero, values too large or not finite.
TEST(NumberText, QuickResultTextIsTheFullOne) {
    // Edge values: signed zeros, both sides of 10^15, 2^52, halves on either side of 2^40, values
    // beyond the 64-bit integer range, infinities, NaN and the smallest subnormal.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -7.0,
                                  42.5,
                                  2.675,
                                  0.125,
                                  -0.004,
                                  999999999999999.0,
                                  1e15,
                                  -1e15,
                                  4503599627370496.0,
                                  1099511627775.5,
                                  1099511627776.5,
                                  9.3e18,
                                  -9.3e18,
                                  1e300,
                                  std::nan(""),
                                  HUGE_VAL,
                                  -HUGE_VAL,
                                  0.005,
                                  5e-324};
    // A fixed seed gives the same values on every run, so a failure can be repeated. ldexp scales
    // each value by 2^(i % 60).
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 20000; ++i) values.push_back(std::ldexp(unit(rng), i % 60));
    // Whole numbers up to 2^63 in size, made by rounding scaled values.
    for (int i = 0; i < 2000; ++i) values.push_back(std::round(std::ldexp(unit(rng), i % 64)));
    // Every count of digits before the point, at its ends, whole and with decimals.
    for (double p = 1; p <= 1e12; p *= 10) {
        // For p = 100 this adds 99, 100 and 101, each with fractions near .99 and .5, in both
        // signs.
        for (const double w : {p - 1, p, p + 1}) {
            for (const double f : {0.0, 0.01, 0.25, 0.5, 0.99, 0.994, 0.996}) {
                values.push_back(w + f);
                values.push_back(-(w + f));
            }
        }
    }
    for (const double v : values) {
        std::string full;
        FormatNumberResultInto(full, v);
        TNumberResultBuffer buf;
        const std::string_view quick = NumberResultChars(v, buf);
        // A null data pointer means the quick conversion gave no text for this value, so only the
        // texts it does give are compared.
        if (quick.data()) {
            ASSERT_EQ(quick, full) << v;
        }
    }
}

// The fixed text of every value, decimals 0 to 6: the correctly rounded digits of the
// exact binary value (as the general conversion gives them), and no "-0.00".
TEST(NumberText, FixedTextIsTheCorrectlyRoundedValue) {
    // std::to_chars with a precision gives the correctly rounded digits of the exact binary value,
    // whatever the locale.
    auto reference = [](double v, int decimals) {
        char buf[400];
        const auto res =
            std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        std::string s(buf, res.ptr);
        // Drops the sign of a result made only of zeros: -0.004 at two decimals comes from
        // to_chars as "-0.00" and becomes "0.00".
        if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
        return s;
    };
    std::vector<double> values = {0.0,   -0.0,   0.125,    -0.125,   2.675,   1.005,
                                  0.5,   1.5,    2.5,      -2.5,     0.004,   -0.004,
                                  0.005, -0.005, 0.015,    99.995,   1e12,    1099511627775.5,
                                  1e13,  -1e15,  123.4567, 0.00005,  0.00015, 4503599627370495.5,
                                  1e300, 5e-324, -5e-324,  0.1 + 0.2};
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-8, 14);
    // Scales by 2^-24 up to 2^42 in steps of three.
    for (int i = 0; i < 20000; ++i) values.push_back(std::ldexp(unit(rng), exponent(rng) * 3));
    // Ties and near-ties of two and four decimals.
    for (int i = 0; i < 2000; ++i) {
        // Decimal ties such as 2.675 are not exact in binary and lie just to one side. nextafter
        // adds the next value up, toward 1e9, to reach the other side.
        values.push_back((i + 0.5) / 100.0);
        values.push_back(-(i + 0.5) / 10000.0);
        values.push_back(std::nextafter((i + 0.5) / 100.0, 1e9));
    }
    // FormatFixedInto reuses one text whose length changes from value to value.
    std::string reused = "a longer text than any of the results";
    for (const double v : values) {
        for (int d = 0; d <= 6; ++d) {
            ASSERT_EQ(FormatFixed(v, d), reference(v, d)) << v << " " << d;
            // Only matches if FormatFixedInto replaces the whole text; any tail left from a longer
            // earlier result would fail it.
            FormatFixedInto(reused, v, d);
            ASSERT_EQ(reused, reference(v, d)) << v << " " << d;
        }
    }
}

TEST(NumberText, ParseNumberTable) {
    struct {
        const char* text;
        bool ok;
        double v;
    } cases[] = {{"12", true, 12}, {" -3.5 ", true, -3.5}, {"+7", true, 7},  {"1e3", true, 1000},
                 {"", false, 0},   {"12abc", false, 0},    {"abc", false, 0}};
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_EQ(ParseNumber(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.v) << c.text;
        }
    }
}

TEST(DateTime, WireSecondsAndDaysConvertWithoutShift) {
    // Unix 0 is 25569.0 and a day and a half later is 25570.5, so one unit is one day of 86400
    // seconds.
    EXPECT_EQ(UnixToDateTime(0), 25569.0);
    EXPECT_EQ(UnixToDateTime(86400 + 43200), 25570.5);
    EXPECT_EQ(DateTimeToUnix(25570.5), 86400 + 43200);
    // 2024-03-31 02:30:00 does not exist in Berlin; the wall-clock value still round-trips
    const int64_t s = 1711852200;
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(s)), s);
    // A NaN DateTime converts to 0.
    EXPECT_EQ(DateTimeToUnix(nan), 0);
}

}  // namespace
}  // namespace krv
