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

// Inlined into Resume: one call per condition less. Goes on from fSub: the conditions
// before it did not hold.
[[gnu::always_inline]] inline void TRefreshPlan::RunAlternates(TStep& s, TKRVComm& comm) {
    int32_t active = 0;
    for (; fSub < s.count; ++fSub) {
        const double v = comm.GetExpNumber(fExps[static_cast<size_t>(s.first + fSub)]);
        if (s.logLine) DebugLog("math.random()=%f", v);
        if (Holds(v)) {
            active = fSub + 1;
            break;
        }
    }
    fSub = 0;
    if (active == s.last) return;
    s.last = active;
    *static_cast<int32_t*>(s.target) = active;
    fChanged = true;
}

void TRefreshPlan::RunFill(TStep& s, TKRVComm& comm) {
    auto* values = static_cast<float*>(s.target);
    for (; fSub < 3; ++fSub) {
        const size_t k = static_cast<size_t>(fSub);
        const float v = ToSingle(comm.GetExpNumber(fExps[static_cast<size_t>(s.first) + k]));
        if (!(v == values[k])) fChanged = true;
        values[k] = v;
    }
    fSub = 0;
}

namespace {
constexpr size_t kAhead = 8;
}

bool TRefreshPlan::Run(TKRVComm& comm) {
    fAt = 0;
    fSub = 0;
    fChanged = false;
    auto resume = [this, &comm] { Resume(comm); };
    comm.RunEvaluations(resume);
    return fChanged;
}

// The steps from fAt (and fSub within it) on. The place moves only past an evaluation that
// returned: when one fails, the evaluations' shared call ends and this is called again,
// to ask for the failed one first.
void TRefreshPlan::Resume(TKRVComm& comm) {
    // The step and whether a text changed are kept here while the run goes and written
    // back when it ends: a failing evaluation ends it by unwinding through this frame.
    struct TKeep {
        TRefreshPlan& plan;
        size_t at;
        bool changed = false;
        ~TKeep() {
            plan.fAt = at;
            if (changed) plan.fChanged = true;
        }
    } keep{*this, fAt};
    const size_t n = fSteps.size();
    TStep* const steps = fSteps.data();
    for (; keep.at < n; ++keep.at) {
        TStep& s = steps[keep.at];
        switch (s.kind) {
            case TKind::kText: {
                // The text some steps on is needed soon: its lines are fetched meanwhile.
                // The string object (and a short text inside it) may straddle two lines.
                if (keep.at + kAhead < n && steps[keep.at + kAhead].kind == TKind::kText) {
                    const auto* t = static_cast<const char*>(steps[keep.at + kAhead].target);
                    __builtin_prefetch(t, 1);
                    __builtin_prefetch(t + sizeof(std::string) - 1, 1);
                }
                if (comm.GetExpText(s.exp, *static_cast<std::string*>(s.target)))
                    keep.changed = true;
                break;
            }
            case TKind::kAlternates:
                RunAlternates(s, comm);
                break;
            case TKind::kFill:
                RunFill(s, comm);
                break;
        }
    }
}

}  // namespace krv
