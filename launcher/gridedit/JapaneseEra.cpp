/*
 * Finds a date's Japanese era by scanning a newest-first table of era start dates, and formats the
 * date with the era's year.
 */
#include "JapaneseEra.h"

namespace krv {

namespace {

struct TEraStart {
    const char* Name;
    TCalDate First;
};

// Newest first.
constexpr TEraStart kEras[] = {
    {"令和", {2019, 5, 1}},  {"平成", {1989, 1, 8}}, {"昭和", {1926, 12, 25}},
    {"大正", {1912, 7, 30}}, {"明治", {1868, 9, 8}},
};

bool NotBefore(const TCalDate& a, const TCalDate& b) {
    if (a.Year != b.Year) return a.Year > b.Year;
    if (a.Month != b.Month) return a.Month > b.Month;
    return a.Day >= b.Day;
}

}  // namespace

TJapaneseEra EraOf(const TCalDate& d) {
    // The first start that is not after the date gives its era. For example, 14 March 2024 is year
    // 2024 - 2019 + 1 = 6 of the newest era.
    for (const TEraStart& e : kEras)
        if (NotBefore(d, e.First)) return {e.Name, d.Year - e.First.Year + 1};
    return {};
}

std::string FormatEraDate(const TCalDate& d) {
    TJapaneseEra era = EraOf(d);
    std::string md = std::to_string(d.Month) + "/" + std::to_string(d.Day);
    if (era.Name.empty()) return std::to_string(d.Year) + "/" + md;
    return era.Name + " " + std::to_string(era.Year) + "/" + md;
}

}  // namespace krv
