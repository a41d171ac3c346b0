// Window placement, "Now" and the shift steps of the ten ranges. The tests also run under
// TZ=Europe/Berlin: the arithmetic must not depend on the time zone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TrendTime.h"
#include "TrendWindow.h"

namespace krv {
namespace {

// Equal to well within a millisecond.
void ExpectTime(double expected, double actual, const std::string& what) {
    // DT times count days, so the tolerance of 1e-8 is about 0.86 ms.
    EXPECT_NEAR(expected, actual, 1e-8) << what;
}

// Day numbers count from 1899-12-30 as day 0, so 1970-01-01 is day 25569; the day-to-date and
// date-to-day conversions must be exact inverses, including for negative days.
TEST(CalendarDays, OriginLeapYearsAndWeekdays) {
    EXPECT_EQ(DaysFromCivil({1899, 12, 30}), 0);
    EXPECT_EQ(DaysFromCivil({1970, 1, 1}), 25569);
    for (int64_t d : {-1000, 0, 36525, 45351, 100000}) {
        EXPECT_EQ(DaysFromCivil(CivilFromDays(d)), d);
    }
    // Weekdays run from 0 for Sunday to 6 for Saturday, so day 0 is weekday 6.
    EXPECT_EQ(DayOfWeek(DaysFromCivil({2024, 3, 10})), 0);  // a Sunday
    EXPECT_EQ(DayOfWeek(DaysFromCivil({1899, 12, 30})), 6);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    // 1900 is a century year not divisible by 400, so it is no leap year, while 2000 is one.
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    // AddMonths clamps the day to the target month's length: 31 January plus one month is 29
    // February in 2024.
    const TCivilDate d = AddMonths({2024, 1, 31}, 1);
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 29);
    // A negative step out of January borrows from the year.
    EXPECT_EQ(AddMonths({2024, 1, 15}, -1).year, 2023);
}

// RangeClass returns the class of a range index and, when given a pointer, also writes the span in
// seconds: 600 for range 0 and 7 × 86400 = 604800 for the week; ranges 7 to 9 are calendar
// classes.
TEST(TrendRanges, CaptionsSpansAndClasses) {
    EXPECT_STREQ(RangeCaption(0), "10\xE5\x88\x86");
    EXPECT_STREQ(RangeCaption(9), "1\xE5\xB9\xB4");
    EXPECT_DOUBLE_EQ(RangeSpan(42), 1.0);  // outside: the day's
    int64_t s = 0;
    EXPECT_EQ(RangeClass(0, &s), rcShort);
    EXPECT_EQ(s, 600);
    EXPECT_EQ(RangeClass(6, &s), rcWeek);
    EXPECT_EQ(s, 604800);
    EXPECT_EQ(RangeClass(7), rcMonth);
    EXPECT_EQ(RangeClass(8), rcHalfYear);
    EXPECT_EQ(RangeClass(9), rcYear);
}

// One aligned or unaligned placement: the range index, whether to align, the input time x and the
// expected window, all in DT day units; name becomes the test's name.
struct PlaceCase {
    const char* name;
    int range;
    bool align;
    double x;
    double start;
    double end;
};

class PlaceWindowTest : public ::testing::TestWithParam<PlaceCase> {};

// With align the start snaps down to a boundary of the range; without it the window starts at x
// itself.
TEST_P(PlaceWindowTest, Window) {
    const PlaceCase& c = GetParam();
    const TTimeWindow w = PlaceWindow(c.range, c.align, c.x);
    ExpectTime(c.start, w.start, "start");
    ExpectTime(c.end, w.end, "end");
}

// Aligned short ranges snap down to multiples of their span from midnight, so 10:47 lies in 08:00
// to 12:00 for four hours; the week starts on the Sunday on or before x, so Wednesday 13 March
// gives 10 to 17 March; month and year start on the first of the month or year, and the half-year
// on the first of x's month, 1 September to 1 March. Unaligned month-based ends keep x's day and
// time, clamped to the shorter month: 31 January 2023 ends on 28 February.
INSTANTIATE_TEST_SUITE_P(
    Ranges, PlaceWindowTest,
    ::testing::Values(
        PlaceCase{"TenMinutes", 0, true, DT(2024, 3, 15, 10, 7, 30), DT(2024, 3, 15, 10),
                  DT(2024, 3, 15, 10, 10)},
        PlaceCase{"ThirtyMinutes", 1, true, DT(2024, 3, 15, 10, 47), DT(2024, 3, 15, 10, 30),
                  DT(2024, 3, 15, 11)},
        PlaceCase{"OneHour", 2, true, DT(2024, 3, 15, 10, 47), DT(2024, 3, 15, 10),
                  DT(2024, 3, 15, 11)},
        PlaceCase{"FourHours", 3, true, DT(2024, 3, 15, 10, 47), DT(2024, 3, 15, 8),
                  DT(2024, 3, 15, 12)},
        PlaceCase{"TwelveHours", 4, true, DT(2024, 3, 15, 13), DT(2024, 3, 15, 12),
                  DT(2024, 3, 16)},
        PlaceCase{"OneDay", 5, true, DT(2024, 3, 15, 13), DT(2024, 3, 15), DT(2024, 3, 16)},
        // Daylight saving starts in Europe on 2024-03-31: the day still has 24 hours.
        PlaceCase{"OneDayOverDaylightSaving", 5, true, DT(2024, 3, 31, 13), DT(2024, 3, 31),
                  DT(2024, 4, 1)},
        PlaceCase{"WeekFromWednesday", 6, true, DT(2024, 3, 13, 9), DT(2024, 3, 10),
                  DT(2024, 3, 17)},
        PlaceCase{"WeekFromItsSunday", 6, true, DT(2024, 3, 10, 5), DT(2024, 3, 10),
                  DT(2024, 3, 17)},
        PlaceCase{"WeekOverDaylightSaving", 6, true, DT(2024, 3, 27), DT(2024, 3, 24),
                  DT(2024, 3, 31)},
        PlaceCase{"Month", 7, true, DT(2024, 3, 15, 8), DT(2024, 3, 1), DT(2024, 4, 1)},
        PlaceCase{"MonthLeapFebruary", 7, true, DT(2024, 2, 29, 23), DT(2024, 2, 1),
                  DT(2024, 3, 1)},
        PlaceCase{"HalfYear", 8, true, DT(2024, 9, 15), DT(2024, 9, 1), DT(2025, 3, 1)},
        PlaceCase{"Year", 9, true, DT(2024, 5, 15), DT(2024, 1, 1), DT(2025, 1, 1)},
        PlaceCase{"ShortUnaligned", 0, false, DT(2024, 3, 15, 10, 3, 17),
                  DT(2024, 3, 15, 10, 3, 17), DT(2024, 3, 15, 10, 13, 17)},
        PlaceCase{"WeekUnaligned", 6, false, DT(2024, 3, 13, 9), DT(2024, 3, 13, 9),
                  DT(2024, 3, 20, 9)},
        PlaceCase{"MonthUnalignedClampsToLeapDay", 7, false, DT(2024, 1, 31, 10),
                  DT(2024, 1, 31, 10), DT(2024, 2, 29, 10)},
        PlaceCase{"MonthUnalignedClampsToMonthEnd", 7, false, DT(2023, 1, 31), DT(2023, 1, 31),
                  DT(2023, 2, 28)},
        PlaceCase{"HalfYearUnaligned", 8, false, DT(2024, 8, 31, 12), DT(2024, 8, 31, 12),
                  DT(2025, 2, 28, 12)},
        PlaceCase{"YearUnalignedFromLeapDay", 9, false, DT(2024, 2, 29), DT(2024, 2, 29),
                  DT(2025, 2, 28)},
        // A stored boundary a hair below its exact value still aligns to it.
        PlaceCase{"StoredTimeJustBelowABoundary", 0, true, DT(2024, 3, 15, 10) - 1e-10,
                  DT(2024, 3, 15, 10), DT(2024, 3, 15, 10, 10)},
        // The added second reaches the next multiple from within a second below it.
        PlaceCase{"WithinASecondOfTheNextMultiple", 0, true,
                  DT(2024, 3, 15, 10, 9, 59) + 0.5 / 86400, DT(2024, 3, 15, 10, 10),
                  DT(2024, 3, 15, 10, 20)}),
    [](const auto& info) { return std::string(info.param.name); });

// A current time and the window the Now action must show for a range.
struct NowCase {
    const char* name;
    int range;
    double now;
    double start;
    double end;
};

class NowTest : public ::testing::TestWithParam<NowCase> {};

// NowStart gives a start that aligned PlaceWindow then turns into the full window.
TEST_P(NowTest, ShowsTheCurrentInterval) {
    const NowCase& c = GetParam();
    const TTimeWindow w = PlaceWindow(c.range, true, NowStart(c.range, c.now));
    ExpectTime(c.start, w.start, "start");
    ExpectTime(c.end, w.end, "end");
}

// Most ranges show the aligned interval that contains now; the half-year instead ends with now's
// month, so its start lies five months before that month's first: 15 June gives 1 January to 1
// July, and 10 February 2024 gives 1 September 2023 to 1 March 2024.
INSTANTIATE_TEST_SUITE_P(
    Ranges, NowTest,
    ::testing::Values(
        NowCase{"TenMinutes", 0, DT(2024, 3, 15, 10, 7, 30), DT(2024, 3, 15, 10),
                DT(2024, 3, 15, 10, 10)},
        NowCase{"Month", 7, DT(2024, 3, 15, 12), DT(2024, 3, 1), DT(2024, 4, 1)},
        NowCase{"SixMonthsEndWithJune", 8, DT(2024, 6, 15), DT(2024, 1, 1), DT(2024, 7, 1)},
        NowCase{"SixMonthsOverTheYear", 8, DT(2024, 2, 10), DT(2023, 9, 1), DT(2024, 3, 1)},
        NowCase{"Year", 9, DT(2024, 12, 31, 23, 59), DT(2024, 1, 1), DT(2025, 1, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

// One button press on a window start: button is the button number (a negative one, -2, steps like
// 2) and to is the expected new start.
struct ShiftCase {
    const char* name;
    int range;
    int button;
    double from;
    double to;
};

class ShiftTest : public ::testing::TestWithParam<ShiftCase> {};

// For the half-year a big back step lands five months before the first of the current month, 15
// June to 1 January as in the Now window; 1 June counts as May and gives 1 December.
TEST_P(ShiftTest, Step) {
    const ShiftCase& c = GetParam();
    ExpectTime(c.to, ShiftStart(c.range, c.button, c.from), "shifted start");
}

// Buttons 1 and 2 step back big and small, 3 and 4 forward. A start less than a minute past a
// boundary counts as on it, so a back step moves a whole step and keeps the seconds: 00:00:20 on
// 31 March goes back to 00:00:20 on the 30th; otherwise a big back step only snaps down, 10:05 to
// 10:00. Forward steps snap up, 10:05:30 to 10:06 or 10:10. Small steps are a minute for ten
// minutes, half a day for the week, a day for the month and a month for the half-year and year.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ShiftTest,
    ::testing::Values(
        ShiftCase{"SmallBackFromBoundary", 0, 2, DT(2024, 3, 15, 10, 5), DT(2024, 3, 15, 10, 4)},
        ShiftCase{"BigBackToBoundary", 0, 1, DT(2024, 3, 15, 10, 5), DT(2024, 3, 15, 10)},
        ShiftCase{"BigBackFromBoundary", 0, 1, DT(2024, 3, 15, 10), DT(2024, 3, 15, 9, 50)},
        ShiftCase{"LessThanAMinutePastCountsAsAt", 0, 2, DT(2024, 3, 15, 10, 0, 30),
                  DT(2024, 3, 15, 9, 59, 30)},
        ShiftCase{"AWholeMinutePastDoesNot", 0, 1, DT(2024, 3, 15, 10, 1), DT(2024, 3, 15, 10)},
        ShiftCase{"SmallForward", 0, 3, DT(2024, 3, 15, 10, 5, 30), DT(2024, 3, 15, 10, 6)},
        ShiftCase{"BigForward", 0, 4, DT(2024, 3, 15, 10, 5, 30), DT(2024, 3, 15, 10, 10)},
        ShiftCase{"ComparisonTagSign", 0, -2, DT(2024, 3, 15, 10, 5), DT(2024, 3, 15, 10, 4)},
        ShiftCase{"DayBigBackKeepsTheSeconds", 5, 1, DT(2024, 3, 31, 0, 0, 20),
                  DT(2024, 3, 30, 0, 0, 20)},
        ShiftCase{"WeekBigBack", 6, 1, DT(2024, 3, 13, 9), DT(2024, 3, 10)},
        ShiftCase{"WeekBigBackFromSunday", 6, 1, DT(2024, 3, 10, 0, 0, 30), DT(2024, 3, 3)},
        ShiftCase{"WeekSmallBackHalfDay", 6, 2, DT(2024, 3, 13, 10), DT(2024, 3, 13)},
        ShiftCase{"WeekBigForward", 6, 4, DT(2024, 3, 13, 9), DT(2024, 3, 17)},
        ShiftCase{"MonthBigBack", 7, 1, DT(2024, 3, 15), DT(2024, 3, 1)},
        ShiftCase{"MonthBigBackFromFirst", 7, 1, DT(2024, 3, 1), DT(2024, 2, 1)},
        ShiftCase{"MonthSmallBack", 7, 2, DT(2024, 3, 15, 10), DT(2024, 3, 15)},
        ShiftCase{"MonthSmallBackFromMidnight", 7, 2, DT(2024, 3, 1), DT(2024, 2, 29)},
        ShiftCase{"MonthSmallForward", 7, 3, DT(2024, 2, 28, 10), DT(2024, 2, 29)},
        ShiftCase{"MonthBigForwardOverTheYear", 7, 4, DT(2024, 12, 15), DT(2025, 1, 1)},
        ShiftCase{"HalfYearBigBack", 8, 1, DT(2024, 6, 15), DT(2024, 1, 1)},
        ShiftCase{"HalfYearBigBackFromFirst", 8, 1, DT(2024, 6, 1), DT(2023, 12, 1)},
        ShiftCase{"HalfYearSmallBack", 8, 2, DT(2024, 6, 15), DT(2024, 6, 1)},
        ShiftCase{"HalfYearSmallBackFromFirst", 8, 2, DT(2024, 6, 1), DT(2024, 5, 1)},
        ShiftCase{"HalfYearSmallForward", 8, 3, DT(2024, 6, 15), DT(2024, 7, 1)},
        ShiftCase{"HalfYearBigForward", 8, 4, DT(2024, 9, 15), DT(2025, 3, 1)},
        ShiftCase{"YearBigBack", 9, 1, DT(2024, 5, 15), DT(2024, 1, 1)},
        ShiftCase{"YearBigBackFromNewYear", 9, 1, DT(2024, 1, 1), DT(2023, 1, 1)},
        ShiftCase{"YearSmallBack", 9, 2, DT(2024, 5, 15), DT(2024, 5, 1)},
        ShiftCase{"YearBigForward", 9, 4, DT(2024, 5, 15), DT(2025, 1, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krv
