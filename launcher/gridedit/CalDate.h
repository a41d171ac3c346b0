#pragma once

namespace krv {

// A calendar day of the proleptic Gregorian calendar (years 1 to 9999).
struct TCalDate {
    int Year = 1;
    int Month = 1;
    int Day = 1;

    friend bool operator==(const TCalDate&, const TCalDate&) = default;
};

bool IsLeapYear(int year);

// 31, 28/29, 31, 30, ... for months 1 to 12; 0 for any other month.
int DaysInMonth(int year, int month);

bool IsValidDate(const TCalDate& d);

// 0 = Sunday to 6 = Saturday.
int DayOfWeek(const TCalDate& d);

// The date moved by a number of calendar months; the day stays, or becomes the last day of
// the target month when that is shorter. The year is kept within 1 to 9999.
TCalDate AddMonths(const TCalDate& d, int months);

}  // namespace krv
