/*
 * Places and steps a trend's time window over date-time values. Short ranges work in whole seconds
 * and snap to multiples of a step through FloorDiv, so times before day 0 also round downward.
 * Week and calendar ranges work on day numbers through the calendar helpers. kRanges gives each
 * range index a span and, for ranges up to seven days, its step sizes. RangeClass derives the
 * class from the span, PlaceWindow branches on that class, and ShiftStart branches on the index
 * itself (6 week, 7 month, 8 half year, 9 year).
 */
#include "TrendWindow.h"

#include <cmath>
#include <cstdlib>

#include "CalendarDays.h"
#include "DateTime.h"

namespace krv {

namespace {

constexpr int64_t kDay = 86400;

// One range: its caption, its nominal span in days, and its shift steps in seconds (small for
// buttons 2 and 3, big for buttons 1 and 4).
struct TRange {
    const char* caption;
    double span;
    int64_t small;  // seconds; 0 for calendar steps
    int64_t big;
};

// UTF-8 of the Japanese range captions.
constexpr TRange kRanges[kRangeCount] = {
    {"10\xE5\x88\x86", 10.0 / 1440, 60, 600},
    {"30\xE5\x88\x86", 30.0 / 1440, 300, 1800},
    {"1\xE6\x99\x82\xE9\x96\x93", 1.0 / 24, 600, 3600},
    {"4\xE6\x99\x82\xE9\x96\x93", 4.0 / 24, 1800, 14400},
    {"12\xE6\x99\x82\xE9\x96\x93", 0.5, 3600, 43200},
    {"1\xE6\x97\xA5", 1, 3600, 86400},
    {"7\xE6\x97\xA5", 7, 43200, 7 * kDay},
    {"1\xE3\x83\xB6\xE6\x9C\x88", 32, 0, 0},
    {"6\xE3\x83\xB6\xE6\x9C\x88", 200, 0, 0},
    {"1\xE5\xB9\xB4", 400, 0, 0},
};

// An index outside 0..9 falls back to range 5.
int Valid(int range) {
    return range < 0 || range >= kRangeCount ? 5 : range;
}

int64_t FloorDiv(int64_t a, int64_t b) {
    // When the remainder is nonzero and the signs differ, one is subtracted, which turns
    // truncation into a floor: FloorDiv(-1, 60) gives -1, not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Whole seconds of a date-time, to the nearest.
int64_t Seconds(double x) {
    return std::llround(x * kDay);
}

double FromSeconds(int64_t s) {
    return static_cast<double>(s) / kDay;
}

// The multiple of s at or below x; the added second absorbs a stored time's rounding error.
int64_t MultipleBelow(double x, int64_t s) {
    // Example: if x*kDay comes out as 35999.9999 for a time exactly on a 600 s mark, trunc gives
    // 35999, adding one gives 36000, and the result is that mark rather than 35400.
    return FloorDiv(static_cast<int64_t>(std::trunc(x * kDay)) + 1, s) * s;
}

int64_t DayOf(double x) {
    return FloorDiv(Seconds(x), kDay);
}

// Less than a whole minute after the boundary counts as at it.
bool AtBoundary(double b, int64_t boundarySeconds) {
    // A b 30 s after the boundary gives true and 60 s after gives false; a b before the boundary
    // gives a negative difference and also true.
    return Seconds(b) - boundarySeconds < 60;
}

int64_t WeekStart(int64_t day) {
    return day - DayOfWeek(day);
}

// b moved by whole months, same time of day, day clamped.
double AddMonthsKeepTime(double x, int months) {
    // floor, not truncation, keeps the time of day non-negative for dates before day 0.
    const int64_t day = static_cast<int64_t>(std::floor(x));
    const double tod = x - static_cast<double>(day);
    const TCivilDate d = AddMonths(CivilFromDays(day), months);
    return static_cast<double>(DaysFromCivil(d)) + tod;
}

double ShortShift(int button, double b, int64_t f) {
    // The backward buttons go to the step boundary at or below b. When b already sits within a
    // minute after that boundary, they go one whole step back instead, so repeated presses keep
    // moving.
    if (button <= 2) {
        const int64_t g = MultipleBelow(b, f);
        return AtBoundary(b, g) ? b - FromSeconds(f) : FromSeconds(g);
    }
    // Forward goes to the boundary at or below b plus one step, so an unaligned start gets aligned
    // on the way.
    return FromSeconds(MultipleBelow(b + FromSeconds(f), f));
}

}  // namespace

const char* RangeCaption(int range) {
    return range >= 0 && range < kRangeCount ? kRanges[range].caption : "";
}

double RangeSpan(int range) {
    return kRanges[Valid(range)].span;
}

TRangeClass RangeClass(int range, int64_t* seconds) {
    // The added 0.001 keeps the truncation from dropping a span such as 10/1440 days just below
    // its whole number of seconds.
    const int64_t s = static_cast<int64_t>(RangeSpan(range) * kDay + 0.001);
    if (seconds) *seconds = s;
    // The thresholds are 7, 32 and 200 days in seconds, which are the spans of ranges 6, 7 and 8.
    if (s < 604800) return rcShort;
    if (s == 604800) return rcWeek;
    if (s <= 2764800) return rcMonth;
    if (s <= 17280000) return rcHalfYear;
    return rcYear;
}

TTimeWindow PlaceWindow(int range, bool align, double x) {
    int64_t s = 0;
    const TRangeClass cls = RangeClass(range, &s);
    // The number of months a calendar window covers; it is ignored for the short and week classes.
    const int months = cls == rcMonth ? 1 : cls == rcHalfYear ? 6 : 12;
    TTimeWindow w;
    switch (cls) {
        case rcShort:
        case rcWeek:
            if (align) {
                const int64_t start =
                    cls == rcShort ? MultipleBelow(x, s) : WeekStart(DayOf(x)) * kDay;
                w.start = FromSeconds(start);
                w.end = FromSeconds(start + s);
            } else {
                w.start = x;
                w.end = x + FromSeconds(s);
            }
            return w;
        case rcMonth:
        case rcHalfYear:
        case rcYear:
            if (align) {
                TCivilDate d = CivilFromDays(DayOf(x));
                // The year range starts in January of x's year.
                if (cls == rcYear) d.month = 1;
                const int64_t first = FirstOfMonth(d);
                w.start = static_cast<double>(first);
                // The end is counted from the start's first of month, months further on.
                w.end = static_cast<double>(FirstOfMonth(CivilFromDays(first), months));
            } else {
                w.start = x;
                w.end = AddMonthsKeepTime(x, months);
            }
            return w;
    }
    return w;
}

double NowStart(int range, double now) {
    // Only range 8, the six-month range, moves the start of Now: it goes to the first of the month
    // five months back, so the six months shown include the current one.
    if (range != 8) return now;
    return static_cast<double>(FirstOfMonth(CivilFromDays(DayOf(now)), -5));
}

double ShiftStart(int range, int button, double b) {
    button = std::abs(button);
    // Any button other than 1 to 4 leaves b unchanged.
    if (button < 1 || button > 4) return b;
    range = Valid(range);
    const TRange& r = kRanges[range];
    const int64_t day = DayOf(b);
    const TCivilDate date = CivilFromDays(day);
    const int64_t month = FirstOfMonth(date);
    // atMonth means b is within a minute after the first of its month; backward steps then go to
    // the first of the previous month instead of staying on the same first.
    const bool atMonth = AtBoundary(b, month * kDay);
    auto days = [](int64_t d) { return static_cast<double>(d); };
    // Ranges up to one day step by seconds: the big step for buttons 1 and 4, the small step for
    // buttons 2 and 3.
    if (range <= 5) return ShortShift(button, b, button == 1 || button == 4 ? r.big : r.small);
    if (range == 6) {
        if (button == 2 || button == 3) return ShortShift(button, b, r.small);
        if (button == 1) {
            const int64_t w = WeekStart(day);
            // Goes back a whole week when b is already at a week start, otherwise to the start of
            // b's week.
            return days(AtBoundary(b, w * kDay) ? w - 7 : w);
        }
        return days(WeekStart(DayOf(b + 7)));
    }
    if (range == 7) {
        switch (button) {
            case 1:
                return days(atMonth ? FirstOfMonth(date, -1) : month);
            case 2:
                // The small steps of the month range move by single days.
                return days(AtBoundary(b, day * kDay) ? day - 1 : day);
            case 3:
                return days(day + 1);
            default:
                return days(FirstOfMonth(date, 1));
        }
    }
    // Ranges 8 and 9 share their small steps.
    if (button == 2) return days(atMonth ? FirstOfMonth(date, -1) : month);
    if (button == 3) return days(FirstOfMonth(date, 1));
    if (range == 8) {
        // Big back goes six months before the current month's first when b is at that first,
        // otherwise five.
        if (button == 1) return days(FirstOfMonth(date, atMonth ? -6 : -5));
        return days(FirstOfMonth(date, 6));
    }
    // The big steps of the year range land on January 1. Going back moves a further year when b is
    // already within a minute after January 1.
    const int64_t jan = DaysFromCivil(TCivilDate{date.year, 1, 1});
    if (button == 1) {
        return days(AtBoundary(b, jan * kDay) ? DaysFromCivil(TCivilDate{date.year - 1, 1, 1})
                                              : jan);
    }
    return days(DaysFromCivil(TCivilDate{date.year + 1, 1, 1}));
}

double NowDateTime() {
    return UnixToDateTime(LocalNowSeconds());
}

}  // namespace krv
