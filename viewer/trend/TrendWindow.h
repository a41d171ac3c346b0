#pragma once

#include <cstdint>

namespace krv {

// The ten time ranges of a trend chart and the placement of its window. Times are
// date-times (days since 1899-12-30, wall clock); all calendar steps work on day numbers.

inline constexpr int kRangeCount = 10;

enum TRangeClass { rcShort, rcWeek, rcMonth, rcHalfYear, rcYear };

struct TTimeWindow {
    double start = 0.0;
    double end = 0.0;
};

// The range box entry ("10分" ... "1年") as UTF-8.
const char* RangeCaption(int range);
// Nominal span in days; index 5's for an index outside 0..9.
double RangeSpan(int range);
// The class of a range, and its length in whole seconds.
TRangeClass RangeClass(int range, int64_t* seconds = nullptr);

// The window of range from x: aligned to the range's calendar boundary at or below x, or
// starting at x itself (calendar ranges then last whole months from x, the day clamped).
TTimeWindow PlaceWindow(int range, bool align, double x);
// Where "Now" starts: the present itself, for the six-month range the first of the month
// five months back.
double NowStart(int range, double now);
// The start that shift button button (1 big back, 2 small back, 3 small forward, 4 big
// forward; the sign is ignored) gives from the shown start b.
double ShiftStart(int range, int button, double b);

// The present as a date-time of the local wall clock.
double NowDateTime();

}  // namespace krv
