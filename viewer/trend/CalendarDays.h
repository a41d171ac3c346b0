#pragma once

#include <cstdint>

namespace krv {

// Calendar arithmetic on day numbers (days since 1899-12-30, the date-time origin). No time
// zone is involved, so every day has 24 hours.
struct TCivilDate {
    int year = 1899;
    int month = 12;  // 1..12
    int day = 30;    // 1..31
};

int64_t DaysFromCivil(const TCivilDate& d);
TCivilDate CivilFromDays(int64_t days);
// 0 Sunday .. 6 Saturday.
int DayOfWeek(int64_t days);
int DaysInMonth(int year, int month);
// The date months later (negative: earlier), the day clamped to that month's end.
TCivilDate AddMonths(const TCivilDate& d, int months);
// The first of the month months after d's month.
int64_t FirstOfMonth(const TCivilDate& d, int months = 0);

}  // namespace krv
