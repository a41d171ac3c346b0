/*
 * Maps a month's days to grid cells through one offset set in the constructor. DayAt and CellOfDay
 * invert each other over that offset, and each column takes its weekday from the chosen first
 * weekday.
 */
#include "CalendarLayout.h"

namespace krv {

TCalendarLayout::TCalendarLayout(int year, int month, TMODayWeekName startWeek)
    : FDays(krv::DaysInMonth(year, month)) {
    int dw = DayOfWeek({year, month, 1}) + 1;  // Sunday = 1 to Saturday = 7
    int w = (dw - static_cast<int>(startWeek) + 7) % 7;
    // w is 1 when day 1 falls on the first weekday, and offset 1 puts it in column 0. w is 0 when
    // day 1 falls on the day before; 2 - w would then give column -1, so -5 places day 1 in column
    // 6 of row 1.
    FMonthOffset = w == 0 ? -5 : 2 - w;
}

int TCalendarLayout::DayAt(int col, int row) const {
    if (col < 0 || col > 6 || row < 1 || row > 6) return 0;
    int d = col + FMonthOffset + 7 * row - 7;
    return d >= 1 && d <= FDays ? d : 0;
}

TCalCell TCalendarLayout::CellOfDay(int day) const {
    int k = day - FMonthOffset;
    return {k % 7, k / 7 + 1};
}

int WeekdayOfColumn(int col, TMODayWeekName startWeek) {
    return (col + static_cast<int>(startWeek)) % 7;
}

TCalDayColor ColumnColor(int col, TMODayWeekName startWeek) {
    int wd = WeekdayOfColumn(col, startWeek);
    if (wd == 6) return TCalDayColor::Saturday;
    if (wd == 0) return TCalDayColor::WeekEnd;
    return TCalDayColor::DayText;
}

}  // namespace krv
