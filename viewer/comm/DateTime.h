#pragma once

#include <cstdint>

namespace krv {

// Date-times in memory are days since 1899-12-30; wire times are seconds since
// 1970-01-01 of the local wall clock. The two convert without any time-zone shift.
inline constexpr double kUnixEpochDays = 25569.0;

double UnixToDateTime(int64_t seconds);
// Rounds to the nearest second; values outside the 64-bit range clamp.
int64_t DateTimeToUnix(double dt);
// The current local wall-clock time as wire seconds.
int64_t LocalNowSeconds();

}  // namespace krv
