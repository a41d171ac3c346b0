/*
 * Gregorian calendar arithmetic on TCalDate. Leap years and month lengths feed both date
 * validation and the end-of-month clamp in AddMonths. DayOfWeek computes the weekday from the
 * date's own fields without a table of dates.
 */
#include "CalDate.h"

#include <algorithm>

namespace krv {

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && IsLeapYear(year)) return 29;
    return kDays[month - 1];
}

bool IsValidDate(const TCalDate& d) {
    // A month outside 1 to 12 gets 0 days from DaysInMonth, so the Day test rejects it as well.
    return d.Year >= 1 && d.Year <= 9999 && d.Day >= 1 && d.Day <= DaysInMonth(d.Year, d.Month);
}

int DayOfWeek(const TCalDate& d) {
    // Sakamoto's rule: January and February count as months of the previous year.
    static constexpr int kT[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int y = d.Year - (d.Month < 3 ? 1 : 0);
    // Example: 14 March 2024 gives 2024 + 506 - 20 + 5 + 2 + 14 = 2531, and 2531 % 7 = 4, a
    // Thursday.
    return (y + y / 4 - y / 100 + y / 400 + kT[d.Month - 1] + d.Day) % 7;
}

TCalDate AddMonths(const TCalDate& d, int months) {
    long total = static_cast<long>(d.Year) * 12 + (d.Month - 1) + months;
    total = std::clamp(total, 12L, 9999L * 12 + 11);
    TCalDate r;
    r.Year = static_cast<int>(total / 12);
    r.Month = static_cast<int>(total % 12) + 1;
    r.Day = std::min(d.Day, DaysInMonth(r.Year, r.Month));
    return r;
}

}  // namespace krv
