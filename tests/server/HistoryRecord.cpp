#include "HistoryRecord.h"

#include <algorithm>

namespace krv::test {

void RecordHistory(TServerData& data, const std::map<std::string, TValue>& values, int64_t now,
                   size_t keep) {
    for (const auto& [key, value] : values) {
        std::string tag = key;
        if (tag.size() > 3 && tag.starts_with("[!") && tag.back() == ']')
            tag = tag.substr(2, tag.size() - 3);
        auto& points = data.history[tag];
        // Points stay in time order for the window search.
        const auto at = std::upper_bound(points.begin(), points.end(), now,
                                         [](int64_t t, const THistPoint& p) { return t < p.time; });
        points.insert(at, THistPoint{now, value});
        if (points.size() > keep)
            points.erase(points.begin(), points.begin() + (points.size() - keep));
    }
}

}  // namespace krv::test
