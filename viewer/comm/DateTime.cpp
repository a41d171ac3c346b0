/*
 * Converts between in-memory day counts and wire seconds by a fixed offset of kUnixEpochDays days
 * at 86400 seconds a day, and reads the local wall clock as wire seconds.
 */
#include "DateTime.h"

#include <cmath>
#include <ctime>

namespace krv {

double UnixToDateTime(int64_t seconds) {
    return kUnixEpochDays + static_cast<double>(seconds) / 86400.0;
}

int64_t DateTimeToUnix(double dt) {
    const double s = std::round((dt - kUnixEpochDays) * 86400.0);
    // NaN fails s == s and gives 0; the clamps keep the cast defined.
    if (!(s == s)) return 0;
    if (s >= 9.2e18) return INT64_MAX;
    if (s <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(s);
}

int64_t LocalNowSeconds() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int64_t>(now) + local.tm_gmtoff;
}

}  // namespace krv
