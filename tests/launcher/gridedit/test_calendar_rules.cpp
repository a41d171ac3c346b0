// Month calendar layout, date steps, era texts and the date texts of calendar cells.
#include <gtest/gtest.h>

#include <string>

#include "CalendarLayout.h"
#include "DateText.h"
#include "JapaneseEra.h"

namespace krv {
namespace {

// DayOfWeek numbers days from 0 for Sunday to 6 for Saturday, e.g. 1 September 2024 is a Sunday
// and gives 0, across the whole range from year 1 to 9999.
TEST(CalDate, WeekdaysAndMonthLengths) {
    struct Row {
        TCalDate date;
        int weekday;
    } rows[] = {
        {{2024, 3, 1}, 5}, {{2024, 9, 1}, 0},  {{2024, 4, 1}, 1}, {{2000, 1, 1}, 6},
        {{1900, 3, 1}, 4}, {{2024, 2, 29}, 4}, {{1, 1, 1}, 1},    {{9999, 12, 31}, 5},
    };
    for (const Row& r : rows)
        EXPECT_EQ(DayOfWeek(r.date), r.weekday) << r.date.Year << "-" << r.date.Month;
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    // Gregorian leap rules: 1900, divisible by 100, is common while 2000, divisible by 400, is
    // leap; a month out of range such as 13 gives 0.
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2024, 4), 30);
    EXPECT_EQ(DaysInMonth(2024, 13), 0);
}

// Months of 2024 that start on each weekday (Sunday first).
constexpr int kMonthStartingOn[7] = {9, 4, 10, 5, 8, 3, 6};

// Each weekday gets one 2024 month that starts on it, and each of the seven week starts is tried
// against it, covering all 49 layouts.
TEST(CalendarLayout, EveryMonthStartAndEveryStartWeek) {
    for (int first = 0; first < 7; ++first) {
        int month = kMonthStartingOn[first];
        ASSERT_EQ(DayOfWeek({2024, month, 1}), first);
        for (int sw = 0; sw < 7; ++sw) {
            TCalendarLayout lay(2024, month, static_cast<TMODayWeekName>(sw));
            SCOPED_TRACE("month " + std::to_string(month) + " start " + std::to_string(sw));
            // Day 1 sits in row 1 at the distance from the week start to the month's first
            // weekday, e.g. March 2024 starts on a Friday (5) and with a Monday start (1) gives (5
            // - 1 + 7) % 7 = 4.
            int col1 = (first - sw + 7) % 7;
            EXPECT_EQ(lay.CellOfDay(1), (TCalCell{col1, 1}));
            int shown = 0;
            for (int row = 1; row <= 6; ++row)
                for (int col = 0; col < 7; ++col) {
                    int d = lay.DayAt(col, row);
                    // DayAt gives 0 for a cell that holds no day of the month.
                    if (d == 0) continue;
                    ++shown;
                    EXPECT_EQ(lay.CellOfDay(d), (TCalCell{col, row}));
                    // The column's weekday is the day's weekday.
                    EXPECT_EQ(WeekdayOfColumn(col, static_cast<TMODayWeekName>(sw)),
                              DayOfWeek({2024, month, d}));
                }
            // Counting each shown day once and checking that CellOfDay leads back to the same cell
            // means every day appears exactly once.
            EXPECT_EQ(shown, DaysInMonth(2024, month));
            for (int col = 0; col < 7; ++col) EXPECT_EQ(lay.DayAt(col, 0), 0);
        }
    }
}

// September 2024 under a Monday start begins in column 6 and puts its 30th in row 6, so a month
// may need all six rows; February 2015 from a Sunday fills exactly four rows.
TEST(CalendarLayout, KnownCells) {
    struct Row {
        int year, month;
        TMODayWeekName start;
        int day;
        TCalCell cell;
    } rows[] = {
        {2024, 3, TMODayWeekName::Mon, 1, {4, 1}},  {2024, 3, TMODayWeekName::Mon, 31, {6, 5}},
        {2024, 9, TMODayWeekName::Mon, 1, {6, 1}},  {2024, 9, TMODayWeekName::Mon, 30, {0, 6}},
        {2024, 4, TMODayWeekName::Mon, 1, {0, 1}},  {2024, 9, TMODayWeekName::Sun, 1, {0, 1}},
        {2024, 6, TMODayWeekName::Sun, 30, {0, 6}}, {2024, 2, TMODayWeekName::Mon, 29, {3, 5}},
        {2023, 2, TMODayWeekName::Mon, 28, {1, 5}}, {2015, 2, TMODayWeekName::Sun, 28, {6, 4}},
    };
    for (const Row& r : rows) {
        TCalendarLayout lay(r.year, r.month, r.start);
        EXPECT_EQ(lay.CellOfDay(r.day), r.cell) << r.year << "-" << r.month << "-" << r.day;
        EXPECT_EQ(lay.DayAt(r.cell.Col, r.cell.Row), r.day);
    }
    // Leap February shows its 29th, a common one stops at 28.
    TCalendarLayout leap(2024, 2, TMODayWeekName::Mon), common(2023, 2, TMODayWeekName::Mon);
    EXPECT_EQ(leap.DaysInMonth(), 29);
    // The 28th of February 2023 is at (1,5), so (2,5) is left empty.
    EXPECT_EQ(common.DayAt(2, 5), 0);  // where 1 March would be
}

TEST(CalendarLayout, WeekendColumns) {
    // Monday start: Saturday and Sunday are the last two columns; Sunday start: first and last.
    const TCalDayColor D = TCalDayColor::DayText, W = TCalDayColor::WeekEnd,
                       S = TCalDayColor::Saturday;
    TCalDayColor mon[7] = {D, D, D, D, D, S, W};
    TCalDayColor sun[7] = {W, D, D, D, D, D, S};
    // Saturday start: Saturday is column 0 and Sunday column 1.
    TCalDayColor sat[7] = {S, W, D, D, D, D, D};
    for (int col = 0; col < 7; ++col) {
        EXPECT_EQ(ColumnColor(col, TMODayWeekName::Mon), mon[col]) << col;
        EXPECT_EQ(ColumnColor(col, TMODayWeekName::Sun), sun[col]) << col;
        EXPECT_EQ(ColumnColor(col, TMODayWeekName::Sat), sat[col]) << col;
    }
}

// AddMonths keeps the day only when the target month has it, otherwise it takes the month's last
// day; the clamped day carries on, so 31 January becomes 29 February and twelve months later 28
// February 2025.
TEST(CalDate, MonthAndYearStepsClampTheDay) {
    TCalDate d{2024, 1, 31};
    d = AddMonths(d, 1);
    EXPECT_EQ(d, (TCalDate{2024, 2, 29}));
    d = AddMonths(d, 12);
    EXPECT_EQ(d, (TCalDate{2025, 2, 28}));
    EXPECT_EQ(AddMonths({2024, 3, 31}, -1), (TCalDate{2024, 2, 29}));
    EXPECT_EQ(AddMonths({2024, 12, 15}, 1), (TCalDate{2025, 1, 15}));
    EXPECT_EQ(AddMonths({2024, 1, 15}, -1), (TCalDate{2023, 12, 15}));
    EXPECT_EQ(AddMonths({2024, 5, 31}, -12), (TCalDate{2023, 5, 31}));
    // The calendar's range ends at year 9999 and begins at year 1.
    EXPECT_EQ(AddMonths({9999, 12, 31}, 1), (TCalDate{9999, 12, 31}));
    EXPECT_EQ(AddMonths({1, 1, 1}, -12), (TCalDate{1, 1, 1}));
}

// Each pair of rows is an era's first day, with era year 1, and the day before it, in the last
// year of the previous era; the final row, before the earliest era in the table, is plain
// year/month/day.
TEST(JapaneseEra, FormatsAtEraBoundaries) {
    struct Row {
        TCalDate date;
        const char* text;
    } rows[] = {
        {{2024, 3, 14}, "令和 6/3/14"},    {{2019, 5, 1}, "令和 1/5/1"},
        {{2019, 4, 30}, "平成 31/4/30"},   {{1989, 1, 8}, "平成 1/1/8"},
        {{1989, 1, 7}, "昭和 64/1/7"},     {{1926, 12, 25}, "昭和 1/12/25"},
        {{1926, 12, 24}, "大正 15/12/24"}, {{1912, 7, 30}, "大正 1/7/30"},
        {{1912, 7, 29}, "明治 45/7/29"},   {{1868, 9, 8}, "明治 1/9/8"},
        {{1868, 9, 7}, "1868/9/7"},
    };
    for (const Row& r : rows) EXPECT_EQ(FormatEraDate(r.date), r.text);
}

TEST(DateText, MasksAndEmptyTexts) {
    // The masks are Qt input masks with '_' as the blank character, and the empty texts are the
    // masks' separators with spaces in every digit place.
    EXPECT_EQ(DateInputMask(TMODateFormat::dtShort), "00/00/00;_");
    EXPECT_EQ(DateInputMask(TMODateFormat::dtLong), "0000年00月00日;_");
    EXPECT_EQ(EmptyDateText(TMODateFormat::dtShort), "  /  /  ");
    EXPECT_EQ(EmptyDateText(TMODateFormat::dtLong), "    年  月  日");
    // What masked edits read when left blank, and partly filled texts.
    struct Row {
        const char* display;
        TMODateFormat fmt;
        const char* text;
    } rows[] = {
        {"//", TMODateFormat::dtShort, "  /  /  "},
        {"__/__/__", TMODateFormat::dtShort, "  /  /  "},
        {"年月日", TMODateFormat::dtLong, "    年  月  日"},
        {"", TMODateFormat::dtLong, "    年  月  日"},
        {"24/03/14", TMODateFormat::dtShort, "24/03/14"},
        {"24/03/__", TMODateFormat::dtShort, "24/03/  "},
        {"2024年03月14日", TMODateFormat::dtLong, "2024年03月14日"},
    };
    // Blank places read back as spaces whether the display holds underscores or only separators,
    // and an empty long display gives the full blank template.
    for (const Row& r : rows) EXPECT_EQ(DateTextFromDisplay(r.display, r.fmt), r.text) << r.display;
    EXPECT_TRUE(DateTextIsEmpty("  /  /  "));
    EXPECT_TRUE(DateTextIsEmpty("    年  月  日"));
    EXPECT_FALSE(DateTextIsEmpty("  /1 /  "));
}

TEST(DateText, FormatAndParseRoundTrip) {
    // Two-digit years go through the window of reference year 2026, so 49 comes back as 2049 and
    // 80 as 1980.
    for (TMODateFormat fmt : {TMODateFormat::dtShort, TMODateFormat::dtLong})
        for (TCalDate d : {TCalDate{2024, 3, 14}, TCalDate{2000, 1, 1}, TCalDate{2024, 2, 29},
                           TCalDate{2049, 12, 31}, TCalDate{1980, 7, 4}})
            EXPECT_EQ(ParseStoredDate(FormatDateText(d, fmt), 2026), d) << d.Year;
    EXPECT_EQ(FormatDateText({2024, 3, 14}, TMODateFormat::dtShort), "24/03/14");
    EXPECT_EQ(FormatDateText({2024, 3, 14}, TMODateFormat::dtLong), "2024年03月14日");
    // A year below 1000 is padded with zeros to four digits.
    EXPECT_EQ(FormatDateText({987, 3, 4}, TMODateFormat::dtLong), "0987年03月04日");
}

TEST(DateText, ParseStoredTexts) {
    struct Row {
        const char* text;
        bool ok;
        TCalDate date;
    } rows[] = {
        {"2024年03月14日", true, {2024, 3, 14}},
        {"2024年3月14日", true, {2024, 3, 14}},
        {"2024/3/14", true, {2024, 3, 14}},
        {"24/03/14", true, {2024, 3, 14}},
        {"75/03/14", true, {2075, 3, 14}},
        {"76/03/14", true, {1976, 3, 14}},
        {"2024年 3月 4日", true, {2024, 3, 4}},
        {"2024年02月30日", false, {}},
        {"2023/02/29", false, {}},
        {"", false, {}},
        {"  /  /  ", false, {}},
        {"    年  月  日", false, {}},
        {"24/03/  ", false, {}},
        {"2024/03", false, {}},
        {"2024/03/14/1", false, {}},
        {"abc", false, {}},
        {"2024年13月01日", false, {}},
        {"12345/01/01", false, {}},
        {"-024/01/01", false, {}},
    };
    // Reference year 2026 puts two-digit years in 1976 to 2075: 75 reads as 2075 and 76 as 1976.
    // Days missing from their month, blank or partly blank templates, wrong field counts, month
    // 13, five-digit and signed years all fail.
    for (const Row& r : rows) {
        std::optional<TCalDate> d = ParseStoredDate(r.text, 2026);
        EXPECT_EQ(d.has_value(), r.ok) << r.text;
        // The date is checked only where a parse is expected to succeed.
        if (d && r.ok) {
            EXPECT_EQ(*d, r.date) << r.text;
        }
    }
}

// Short forms in three orders and separators; a long form handed in as the GUI would.
TEST(DateText, StylesOfOtherLocales) {
    TDateStyle us;
    // Order lists the fields of the short form; with JapaneseLong false the long form is written
    // and read through LongText and ReadLong instead.
    us.Order = {'M', 'd', 'y'};
    us.JapaneseLong = false;
    us.LongText = [](const TCalDate& d) { return "long " + std::to_string(d.Day); };
    us.ReadLong = [](const std::string& t) -> std::optional<TCalDate> {
        if (t == "long 14") return TCalDate{2024, 3, 14};
        return std::nullopt;
    };
    TDateStyle gb;
    // gb keeps the default separator, which gives "/" in its short form.
    gb.Order = {'d', 'M', 'y'};
    TDateStyle de;
    de.Order = {'d', 'M', 'y'};
    de.Separator = ".";
    struct Row {
        const char* name;
        const TDateStyle* style;
        const char* shortText;
        const char* mask;
        const char* empty;
    } rows[] = {
        {"en_US", &us, "03/14/24", "00/00/00;_", "  /  /  "},
        {"en_GB", &gb, "14/03/24", "00/00/00;_", "  /  /  "},
        {"de_DE", &de, "14.03.24", "00.00.00;_", "  .  .  "},
    };
    const TCalDate day{2024, 3, 14};
    for (const Row& r : rows) {
        EXPECT_EQ(FormatDateText(day, TMODateFormat::dtShort, *r.style), r.shortText) << r.name;
        EXPECT_EQ(DateInputMask(TMODateFormat::dtShort, *r.style), r.mask) << r.name;
        EXPECT_EQ(EmptyDateText(TMODateFormat::dtShort, *r.style), r.empty) << r.name;
        EXPECT_EQ(ParseStoredDate(r.shortText, 2026, *r.style), day) << r.name;
        // Blanks in the mask read as no date, and a text in another order is no date.
        EXPECT_FALSE(ParseStoredDate(r.empty, 2026, *r.style)) << r.name;
    }
    // Read in month-day-year order, 14 is the month, so the text is no date.
    EXPECT_FALSE(ParseStoredDate("14/03/24", 2026, us)) << "month 14";
    // A four-digit year is read as written, without the two-digit window.
    EXPECT_EQ(ParseStoredDate("03/14/2024", 2026, us), day) << "four-digit year";
    // The long form is free text: no mask, no empty text of its own.
    EXPECT_EQ(DateInputMask(TMODateFormat::dtLong, us), "");
    EXPECT_EQ(EmptyDateText(TMODateFormat::dtLong, us), "");
    EXPECT_EQ(DateTextFromDisplay("", TMODateFormat::dtLong, us), "");
    EXPECT_EQ(FormatDateText(day, TMODateFormat::dtLong, us), "long 14");
    EXPECT_EQ(ParseStoredDate("long 14", 2026, us), day);
    EXPECT_FALSE(ParseStoredDate("long 15", 2026, us));
    // A separator that an input mask reads as a command is escaped.
    TDateStyle odd;
    odd.Separator = "9";
    // '9' is itself a mask character, so each separator appears as \9 in the mask.
    EXPECT_EQ(DateInputMask(TMODateFormat::dtShort, odd), "00\\900\\900;_");
}

}  // namespace
}  // namespace krv
