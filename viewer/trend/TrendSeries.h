#pragma once

#include <cstdint>
#include <vector>

#include "DateTime.h"
#include "SVVal1.h"
#include "TrendItem.h"

namespace krv {

// Chart keys are wall-clock seconds since 1970 (the wire's local time read as UTC).
inline double ChartKey(double dt) {
    return (dt - kUnixEpochDays) * 86400.0;
}
inline double KeyDateTime(double key) {
    return key / 86400.0 + kUnixEpochDays;
}

// The points of one pen's series, ready for the chart.
struct TSeriesData {
    std::vector<double> keys;     // chart keys, ascending for stacked pens
    std::vector<double> values;   // the pen's own values (0 at filler points)
    std::vector<double> stacked;  // drawn top of a stacked pen: the sum over the stacked
                                  // pens of its type up to this one; empty for other pens
    std::vector<uint8_t> dummy;   // stacked pens: 1 at the grey "Dummy" filler points
    bool fetched = false;         // the pen had a history list
    bool placeholder = false;     // the (0,0) point of an empty history, kept out of ranges
    bool narrowBar = false;       // one point: drawn twice, bars 10 px wide

    // What is drawn: the sums of a stacked pen, the values of any other.
    const std::vector<double>& Drawn() const { return stacked.empty() ? values : stacked; }
    bool Dummy(size_t k) const { return k < dummy.size() && dummy[k] != 0; }
};

inline bool IsStacked(TChartType t) {
    return t == ctStackedArea || t == ctStackedBar;
}

// The series of every pen from its history (null: none came). Stacked pens of one type
// share the ascending union of their time stamps, missing ones filled with value 0.
std::vector<TSeriesData> BuildSeriesData(const std::vector<TTrendItem>& pens,
                                         const std::vector<const THistList*>& hist);
// The same into out, reusing its storage (a chart refilled after every fetch).
void BuildSeriesData(const std::vector<TTrendItem>& pens, const std::vector<const THistList*>& hist,
                     std::vector<TSeriesData>& out);

// A vertical range.
struct TValueRange {
    double lo = 0.0;
    double hi = 1.0;
};

// The pen's own vertical range; a pen whose minimum equals its maximum gets min..min+1 and
// auto set (the range then follows the data, from zero).
TValueRange PenRange(const TTrendItem& pen, bool* autoRange = nullptr);
// The zero-based automatic range of a series' drawn values with a 5 % top margin; NaN,
// filler and placeholder points do not count. Never of zero height.
TValueRange AutoRange(const TSeriesData& s);

}  // namespace krv
