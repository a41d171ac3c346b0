#pragma once

#include <cstdint>
#include <iterator>
#include <map>

namespace krv {

// Settings of columns given span by span, where a later span wins for the columns it shares
// with earlier ones: kept as runs of columns with one value each. Each span costs a few
// steps however many columns it reaches and however many spans reached them before, and
// there are never more runs than columns (a workbook may repeat a span over the whole
// sheet 100,000 times).
template <typename T>
class TColumnRuns {
public:
    struct TRun {
        int32_t last;  // both ends included
        T value;
    };

    // Columns first to last (an empty span when last < first) take the value.
    void Assign(int32_t first, int32_t last, const T& value) {
        if (last < first) return;
        auto it = fRuns.lower_bound(first);
        if (it != fRuns.begin()) {
            auto before = std::prev(it);
            if (before->second.last >= first) {
                if (before->second.last > last) fRuns.emplace(last + 1, before->second);
                before->second.last = first - 1;
            }
        }
        while (it != fRuns.end() && it->first <= last) {
            if (it->second.last > last) {
                const TRun rest = it->second;
                fRuns.erase(it);
                fRuns.emplace(last + 1, rest);
                break;
            }
            it = fRuns.erase(it);
        }
        fRuns.emplace(first, TRun{last, value});
    }

    bool Empty() const { return fRuns.empty(); }
    // The runs by their first column, in column order.
    const std::map<int32_t, TRun>& Runs() const { return fRuns; }

private:
    std::map<int32_t, TRun> fRuns;
};

}  // namespace krv
