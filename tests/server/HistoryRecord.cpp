#include "HistoryRecord.h"

#include <algorithm>
#include <optional>

namespace krv::test {

namespace {

// The number a state holds; none for texts and nulls.
std::optional<double> Number(const TValue& v) {
    if (const double* d = std::get_if<double>(&v)) return *d;
    if (const int32_t* i = std::get_if<int32_t>(&v)) return *i;
    return std::nullopt;
}

// True when a rule names key as a flow whose pump is stopped.
bool PumpStopped(const TServerData& data, const std::map<std::string, TValue>& values,
                 const std::string& key) {
    for (const TFlowRule& r : data.flowRules) {
        if (r.flowKey != key) continue;
        auto state = values.find(r.stateKey);
        if (state == values.end()) {
            state = data.live.find(r.stateKey);
            if (state == data.live.end()) return false;
        }
        // A pump without a state is not known to stand still.
        const std::optional<double> s = Number(state->second);
        return s && (*s < r.lo || *s > r.hi);
    }
    return false;
}

}  // namespace

void RecordHistory(TServerData& data, const std::map<std::string, TValue>& values, int64_t now,
                   size_t keep) {
    for (const auto& [key, measured] : values) {
        const TValue value = PumpStopped(data, values, key) ? TValue{0.0} : measured;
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
