#pragma once

#include <string>

#include "CalDate.h"

namespace krv {

// The era a date lies in: its name and the year counted from the era's first year (1).
// Dates before the first era of the table have no era (an empty name).
struct TJapaneseEra {
    std::string Name;  // UTF-8, e.g. "令和"
    int Year = 0;
};

TJapaneseEra EraOf(const TCalDate& d);

// "令和 6/3/14": era name, year of the era, month and day without leading zeros. A date
// before the first era is written with its Gregorian year ("1850/1/2").
std::string FormatEraDate(const TCalDate& d);

}  // namespace krv
