#pragma once

#include "CalendarDays.h"

namespace krv {

// A wall-clock date-time as days since 1899-12-30.
inline double DT(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return static_cast<double>(DaysFromCivil(TCivilDate{y, mo, d})) +
           (h * 3600 + mi * 60 + s) / 86400.0;
}

}  // namespace krv
