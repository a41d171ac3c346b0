/*
 * Turns each pen's history list into series ready for the chart, then derives vertical ranges from
 * a pen's settings or its drawn values. Stacked pens are built first, one stacked type at a time.
 * BuildStacked takes the sorted, distinct union of the time stamps of all pens of that type and
 * walks each pen over it in pen order, so a pen's drawn top is the running sum of the pens before
 * it, and a missing time becomes 0 with a dummy flag. After that, plain pens are copied point for
 * point, and series with one point or none are padded. The out-parameter overload clears each
 * series but keeps its storage, so the same vector can be refilled after every fetch.
 */
#include "TrendSeries.h"

#include <algorithm>
#include <cmath>

namespace krv {

namespace {

// The history of pen i; a list shorter than the pens means none for the rest.
const THistList* HistOf(const std::vector<const THistList*>& hist, size_t i) {
    // A null entry and an index past the end of the list both mean no history, and callers skip
    // such pens.
    return i < hist.size() ? hist[i] : nullptr;
}

// One stacked type: the union of its pens' times and the running sums over its pens.
void BuildStacked(TChartType type, const std::vector<TTrendItem>& pens,
                  const std::vector<const THistList*>& hist, std::vector<TSeriesData>& out) {
    std::vector<double> times;
    for (size_t i = 0; i < pens.size(); ++i) {
        if (pens[i].fChartType != type || !HistOf(hist, i)) continue;
        for (const THistItem& p : *HistOf(hist, i)) times.push_back(p.fDt);
    }
    // Sorting and then removing duplicates leaves each time once: the times 3, 1, 3 from two pens
    // give 1, 3.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // There is one running sum per shared time, carried from pen to pen in pen order, so a pen's
    // stacked value includes every earlier pen of its type.
    std::vector<double> sum(times.size(), 0.0);
    std::vector<THistItem> sorted;
    for (size_t i = 0; i < pens.size(); ++i) {
        const THistList* h = HistOf(hist, i);
        if (pens[i].fChartType != type || !h) continue;
        // The pen's points are copied and the copy is sorted, so the history itself is left as it
        // is. stable_sort keeps equal times in history order, and lower_bound then picks the first
        // of them.
        sorted.assign(h->begin(), h->end());
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const THistItem& a, const THistItem& b) { return a.fDt < b.fDt; });
        TSeriesData& s = out[i];
        s.keys.reserve(times.size());
        s.values.reserve(times.size());
        s.stacked.reserve(times.size());
        s.dummy.reserve(times.size());
        auto it = sorted.begin();
        for (size_t k = 0; k < times.size(); ++k) {
            // Both lists ascend, so the search only moves forward.
            it = std::lower_bound(it, sorted.end(), times[k],
                                  [](const THistItem& a, double t) { return a.fDt < t; });
            // The exact comparison matches because every entry of times was taken from some pen's
            // fDt.
            const bool found = it != sorted.end() && it->fDt == times[k];
            const double v = found ? it->fdbl : 0.0;
            s.keys.push_back(ChartKey(times[k]));
            s.values.push_back(v);
            s.dummy.push_back(found ? 0 : 1);
            if (std::isnan(v)) {
                s.stacked.push_back(v);  // a gap; the pens above stack on what is below
            } else {
                sum[k] += v;
                s.stacked.push_back(sum[k]);
            }
        }
    }
}

}  // namespace

std::vector<TSeriesData> BuildSeriesData(const std::vector<TTrendItem>& pens,
                                         const std::vector<const THistList*>& hist) {
    std::vector<TSeriesData> out;
    BuildSeriesData(pens, hist, out);
    return out;
}

void BuildSeriesData(const std::vector<TTrendItem>& pens, const std::vector<const THistList*>& hist,
                     std::vector<TSeriesData>& out) {
    // Resizing keeps the vectors already held, and the clear calls below empty them while keeping
    // their capacity.
    out.resize(pens.size());
    for (TSeriesData& s : out) {
        s.keys.clear();
        s.values.clear();
        s.stacked.clear();
        s.dummy.clear();
        s.fetched = s.placeholder = s.narrowBar = false;
    }
    // Stacked types go first, so the loop below finds their keys already filled and only sets the
    // flags and adds padding.
    BuildStacked(ctStackedArea, pens, hist, out);
    BuildStacked(ctStackedBar, pens, hist, out);
    for (size_t i = 0; i < pens.size(); ++i) {
        TSeriesData& s = out[i];
        const THistList* h = HistOf(hist, i);
        if (!h) continue;
        s.fetched = true;
        if (!IsStacked(pens[i].fChartType)) {
            s.keys.reserve(h->size());
            s.values.reserve(h->size());
            for (const THistItem& p : *h) {
                s.keys.push_back(ChartKey(p.fDt));
                s.values.push_back(p.fdbl);
            }
        }
        const bool stacked = IsStacked(pens[i].fChartType);
        // A single point is stored twice under the same key so that it has a width to draw. For a
        // stacked pen its sum and dummy flag are doubled too, which keeps all four vectors the
        // same length.
        if (s.keys.size() == 1) {
            s.narrowBar = true;
            s.keys.push_back(s.keys[0]);
            s.values.push_back(s.values[0]);
            if (stacked) {
                s.stacked.push_back(s.stacked[0]);
                s.dummy.push_back(s.dummy[0]);
            }
        } else if (s.keys.empty()) {
            s.placeholder = true;
            s.keys.push_back(ChartKey(0.0));
            s.values.push_back(0.0);
        }
    }
}

TValueRange PenRange(const TTrendItem& pen, bool* autoRange) {
    const bool equal = !(pen.fMax != pen.fMin);
    if (autoRange) *autoRange = equal;
    // Example: min 5 and max 5 give the range 5..6.
    if (equal) return TValueRange{pen.fMin, pen.fMin + 1.0};
    // Reversed limits are swapped: min 10 and max 0 give 0..10.
    return TValueRange{std::min(pen.fMin, pen.fMax), std::max(pen.fMin, pen.fMax)};
}

TValueRange AutoRange(const TSeriesData& s) {
    // Both ends start at 0, so the range always includes zero: values from 3 to 8 give 0..8 before
    // the margin is added.
    double lo = 0.0, hi = 0.0;
    if (!s.placeholder) {
        const std::vector<double>& drawn = s.Drawn();
        for (size_t k = 0; k < drawn.size(); ++k) {
            const double v = drawn[k];
            if (s.Dummy(k) || !std::isfinite(v)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // Example: 0..8 becomes 0..8.4.
    hi += (hi - lo) * 0.05;
    // A zero-height range, as when no value counts or all values are 0, becomes lo..lo+1.
    if (!(hi > lo)) hi = lo + 1.0;
    return TValueRange{lo, hi};
}

}  // namespace krv
