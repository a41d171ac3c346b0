/*
 * Builds the value table shown beside a chart and its CSV export. BuildValueTable first collects
 * the sorted, distinct keys of all series that fall inside the window. It then looks each counted
 * point of each pen up in those keys and writes its formatted value, so a row where a pen has no
 * point stays empty. TimestampText and ValueText format the two kinds of cell, ReferenceRow maps a
 * chart key back to a row, and CsvText serializes the headers and cells.
 */
#include "ValueTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CalendarDays.h"
#include "NumberText.h"

namespace krv {

namespace {

// Filler points of stacked pens and the placeholder of an empty history are no values.
bool Counts(const TSeriesData& s, size_t k) { return !s.placeholder && !s.Dummy(k); }

}  // namespace

TValueTable EmptyValueTable(const std::vector<TTrendItem>& pens) {
    TValueTable t;
    t.headers.push_back("Timestamp");
    for (const TTrendItem& pen : pens) t.headers.push_back(pen.fCaption1);
    return t;
}

TValueTable BuildValueTable(const std::vector<TTrendItem>& pens,
                            const std::vector<TSeriesData>& series, TTimeWindow window) {
    TValueTable t = EmptyValueTable(pens);
    // With no pens or no series the table has headers only and no rows.
    if (pens.empty() || series.empty()) return t;
    const double lo = ChartKey(window.start);
    const double hi = ChartKey(window.end);
    // Keys come from date-times: allow their rounding error at the window's ends.
    auto inside = [&](double key) { return key >= lo - 1e-3 && key <= hi + 1e-3; };
    for (const TSeriesData& s : series) {
        // Placeholder series add no row. Dummy fillers do add their times, but each such time is
        // also the time of a real point of another pen of the same stacked type.
        if (s.placeholder) continue;
        for (double key : s.keys) {
            if (inside(key)) t.stamps.push_back(key);
        }
    }
    std::sort(t.stamps.begin(), t.stamps.end());
    // Equal keys from several pens collapse into one row.
    t.stamps.erase(std::unique(t.stamps.begin(), t.stamps.end()), t.stamps.end());

    const size_t columns = pens.size() + 1;
    // Every row gets the time stamp column plus one cell per pen, each empty until it is filled.
    t.cells.assign(t.stamps.size(), std::vector<std::string>(columns));
    for (size_t r = 0; r < t.stamps.size(); ++r) t.cells[r][0] = TimestampText(t.stamps[r]);
    // The loop is bounded by both sizes, so pens without a series and series without a pen add
    // nothing.
    for (size_t q = 0; q < series.size() && q < pens.size(); ++q) {
        const TSeriesData& s = series[q];
        for (size_t k = 0; k < s.keys.size() && k < s.values.size(); ++k) {
            if (!Counts(s, k) || !inside(s.keys[k])) continue;
            const auto at = std::lower_bound(t.stamps.begin(), t.stamps.end(), s.keys[k]);
            // An exact match is expected because stamps holds these very keys; a later point with
            // the same key overwrites the earlier one.
            if (at == t.stamps.end() || *at != s.keys[k]) continue;
            t.cells[static_cast<size_t>(at - t.stamps.begin())][q + 1] =
                ValueText(s.values[k], pens[q].fiZeroP);
        }
    }
    return t;
}

std::string ValueText(double v, int32_t decimals) {
    // kNoDecimals (999) and negative counts take the general format.
    if (decimals >= 0 && decimals <= 20) return FormatFixed(v, decimals);
    return FormatGeneral(v);
}

std::string TimestampText(double key) {
    if (!std::isfinite(key)) return std::string();
    // Wire times are whole seconds; the key may carry a rounding error of the day fraction.
    const auto secs = static_cast<int64_t>(std::llround(key));
    int64_t days = secs / 86400;
    int64_t rest = secs % 86400;
    // A key before 1970 leaves a negative remainder; -1 s becomes day -1 with 86399 s, which is
    // 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const TCivilDate d = CivilFromDays(days + static_cast<int64_t>(kUnixEpochDays));
    char buf[64];
    if (rest == 0) {
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d.year, d.month, d.day);
    } else {
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", d.year, d.month, d.day,
                      static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                      static_cast<int>(rest % 60));
    }
    return buf;
}

int ReferenceRow(const std::vector<double>& stamps, double t) {
    if (stamps.empty()) return -1;
    // upper_bound finds the first row later than t, so the row before it is the last one at or
    // before t. With stamps 10, 20, 30, t = 25 gives row 1 and t = 5 gives row 0.
    const auto at = std::upper_bound(stamps.begin(), stamps.end(), t);
    if (at == stamps.begin()) return 0;
    return static_cast<int>(at - stamps.begin()) - 1;
}

std::string ValueTableCsv(const TValueTable& table) {
    std::vector<std::vector<std::string>> lines;
    lines.reserve(table.cells.size() + 1);
    lines.push_back(table.headers);
    for (const auto& row : table.cells) lines.push_back(row);
    return CsvText(lines);
}

std::string CsvText(const std::vector<std::vector<std::string>>& lines) {
    std::string out;
    for (const auto& fields : lines) {
        // A lone empty field written bare would give an empty line, so it is written as two quotes
        // to keep it a one-field line.
        if (fields.size() == 1 && fields[0].empty()) {
            out += "\"\"\r\n";
            continue;
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i) out += ',';
            const std::string& f = fields[i];
            if (f.find_first_of(",\"\r\n") == std::string::npos) {
                out += f;
                continue;
            }
            out += '"';
            for (char c : f) {
                // Each inner quote is doubled: a"b is written as "a""b".
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace krv
