/*
 * Converts between civil dates and day numbers counted from 1899-12-30, by shifting a Unix-based
 * civil-day computation by kOriginFromUnix. Weekday, month length and month stepping are built on
 * it. AddMonths clamps with DaysInMonth, and FirstOfMonth goes through AddMonths, then
 * DaysFromCivil.
 */
#include "CalendarDays.h"

namespace krv {

namespace {

// Days from 1970-01-01 to 1899-12-30.
constexpr int64_t kOriginFromUnix = -25569;

int64_t FloorDiv(int64_t a, int64_t b) {
    // Rounds toward negative infinity: FloorDiv(-1, 400) is -1, where -1 / 400 is 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

// Civil-date conversions after H. Hinnant's public-domain algorithms.
int64_t DaysFromCivil(const TCivilDate& d) {
    // Years start in March, so a leap day ends its year; 1899-12-30 yields 0.
    const int64_t y = d.year - (d.month <= 2);
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t mp = (d.month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 - kOriginFromUnix;
}

TCivilDate CivilFromDays(int64_t days) {
    const int64_t z = days + kOriginFromUnix + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    TCivilDate d;
    d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2));
    return d;
}

int DayOfWeek(int64_t days) {
    // Day 0 was a Saturday.
    const int64_t r = (days + 6) % 7;
    // % keeps the sign of negative days: day -7 gives -1, made 6, a Saturday like day 0.
    return static_cast<int>(r < 0 ? r + 7 : r);
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

TCivilDate AddMonths(const TCivilDate& d, int months) {
    const int64_t index = int64_t{d.year} * 12 + (d.month - 1) + months;
    TCivilDate r;
    r.year = static_cast<int>(FloorDiv(index, 12));
    r.month = static_cast<int>(index - int64_t{r.year} * 12) + 1;
    const int last = DaysInMonth(r.year, r.month);
    // 2024-01-31 plus one month gives index 2024*12 + 1, which is February 2024, and the day is
    // clamped to 29.
    r.day = d.day > last ? last : d.day;
    return r;
}

int64_t FirstOfMonth(const TCivilDate& d, int months) {
    TCivilDate first = AddMonths(TCivilDate{d.year, d.month, 1}, months);
    return DaysFromCivil(first);
}

}  // namespace krv
