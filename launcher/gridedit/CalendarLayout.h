#pragma once

#include "CalDate.h"

namespace krv {

// Weekday names of the month calendar, Sunday = 0.
enum class TMODayWeekName { Sun, Mon, Tue, Wed, Thu, Fri, Sat };

// Cell of the 7 x 7 month grid: row 0 is the heading, rows 1 to 6 the weeks.
struct TCalCell {
    int Col = 0;
    int Row = 0;

    friend bool operator==(const TCalCell&, const TCalCell&) = default;
};

// Layout of one month in the grid: the day in a week cell is col + MonthOffset + 7 row - 7.
// Day 1 always lies in week row 1, also when the month starts on the first weekday.
class TCalendarLayout {
public:
    TCalendarLayout(int year, int month, TMODayWeekName startWeek);

    int MonthOffset() const { return FMonthOffset; }
    int DaysInMonth() const { return FDays; }

    // The day shown in a cell, 0 for the heading row and cells outside the month.
    int DayAt(int col, int row) const;

    // The week cell that holds a day of the month.
    TCalCell CellOfDay(int day) const;

private:
    int FMonthOffset = 0;
    int FDays = 0;
};

// The weekday (Sunday = 0) shown in a column.
int WeekdayOfColumn(int col, TMODayWeekName startWeek);

// Text colour of a column that is not selected: Sunday (the weekend) and Saturday have their
// own colours, every other day the day text colour. The heading follows the same rule.
enum class TCalDayColor { DayText, WeekEnd, Saturday };
TCalDayColor ColumnColor(int col, TMODayWeekName startWeek);

}  // namespace krv
