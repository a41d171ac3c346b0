#include "RefreshPlan.h"

#include "DebugLog.h"
#include "ScreenRefresh.h"

namespace krv {

void TRefreshPlan::Clear() {
    fSteps.clear();
    fExps.clear();
    fItems = nullptr;
    fCount = 0;
    fBuilt = false;
}

template <typename T>
void TRefreshPlan::AddAlternates(std::vector<T>& list, int32_t& active, bool logLine) {
    if (list.size() <= 1) return;
    TStep s{.kind = TKind::kAlternates, .logLine = logLine, .last = active};
    s.first = static_cast<int32_t>(fExps.size());
    s.count = static_cast<int32_t>(list.size() - 1);
    for (size_t j = 1; j < list.size(); ++j) fExps.push_back(list[j].fiExp);
    s.target = &active;
    fSteps.push_back(s);
}

void TRefreshPlan::Add(TJDrawObject1& o) {
    for (TTextAttrb& t : o.fTextAttrb)
        if (t.fiExpText >= 0)
            fSteps.push_back({.kind = TKind::kText, .exp = t.fiExpText, .target = &t.fTextR});
    AddAlternates(o.fLineAttrb, o.fLineActive, true);
    AddAlternates(o.fBrushAttrb, o.fBrushActive, false);
    AddAlternates(o.fDispAttrb, o.fDispActive, false);
    AddAlternates(o.fTextAttrb, o.fTextActive, false);
    TFillAttrb& f = o.fFillAttrb;
    if (f.fEnable == 1) {
        TStep s{.kind = TKind::kFill};
        s.first = static_cast<int32_t>(fExps.size());
        for (size_t k = 0; k < f.fVal.size(); ++k) fExps.push_back(f.fiExp[k]);
        s.target = f.fVal.data();
        fSteps.push_back(s);
    }
}

void TRefreshPlan::Build(TItems& items) {
    Clear();
    for (const auto& p : items) Add(*p);
    fItems = items.data();
    fCount = items.size();
    fBuilt = true;
}

bool TRefreshPlan::RunOnce(TJDrawObject1& o, TKRVComm& comm) {
    TRefreshPlan plan;
    plan.Add(o);
    return plan.Run(comm);
}

// Inlined into Run: one call per condition less.
[[gnu::always_inline]] inline bool TRefreshPlan::RunAlternates(TStep& s, TKRVComm& comm) {
    int32_t active = 0;
    for (int32_t j = 0; j < s.count; ++j) {
        const double v = comm.GetExpNumber(fExps[static_cast<size_t>(s.first + j)]);
        if (s.logLine) DebugLog("math.random()=%f", v);
        if (Holds(v)) {
            active = j + 1;
            break;
        }
    }
    if (active == s.last) return false;
    s.last = active;
    *static_cast<int32_t*>(s.target) = active;
    return true;
}

bool TRefreshPlan::RunFill(TStep& s, TKRVComm& comm) {
    bool changed = false;
    auto* values = static_cast<float*>(s.target);
    for (size_t k = 0; k < 3; ++k) {
        const float v = ToSingle(comm.GetExpNumber(fExps[static_cast<size_t>(s.first) + k]));
        if (!(v == values[k])) changed = true;
        values[k] = v;
    }
    return changed;
}

namespace {
constexpr size_t kAhead = 8;
}

bool TRefreshPlan::Run(TKRVComm& comm) {
    bool changed = false;
    const size_t n = fSteps.size();
    for (size_t i = 0; i < n; ++i) {
        TStep& s = fSteps[i];
        switch (s.kind) {
            case TKind::kText: {
                // The text some steps on is needed soon: its lines are fetched meanwhile.
                // The string object (and a short text inside it) may straddle two lines.
                if (i + kAhead < n && fSteps[i + kAhead].kind == TKind::kText) {
                    const auto* t = static_cast<const char*>(fSteps[i + kAhead].target);
                    __builtin_prefetch(t, 1);
                    __builtin_prefetch(t + sizeof(std::string) - 1, 1);
                }
                changed |= comm.GetExpText(s.exp, *static_cast<std::string*>(s.target));
                break;
            }
            case TKind::kAlternates:
                changed |= RunAlternates(s, comm);
                break;
            case TKind::kFill:
                changed |= RunFill(s, comm);
                break;
        }
    }
    return changed;
}

}  // namespace krv
