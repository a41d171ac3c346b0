#include "ScreenRefresh.h"

#include <string>

#include "DebugLog.h"

namespace krv {

namespace {

bool RefreshTexts(std::vector<TTextAttrb>& list, TKRVComm& comm) {
    bool changed = false;
    for (TTextAttrb& t : list)
        if (t.fiExpText >= 0) changed |= comm.GetExpText(t.fiExpText, t.fTextR);
    return changed;
}

template <typename T>
bool PickAlternate(const std::vector<T>& list, int32_t& active, TKRVComm& comm, bool logLine) {
    if (list.size() <= 1) return false;
    const int32_t before = active;
    active = 0;
    for (size_t j = 1; j < list.size(); ++j) {
        const double v = comm.GetExpNumber(list[j].fiExp);
        if (logLine) DebugLog("math.random()=%f", v);
        if (Holds(v)) {
            active = static_cast<int32_t>(j);
            break;
        }
    }
    return active != before;
}

bool RefreshFill(TFillAttrb& f, TKRVComm& comm) {
    if (f.fEnable != 1) return false;
    bool changed = false;
    for (size_t k = 0; k < f.fVal.size(); ++k) {
        // As for the conditions: a text value counts as 0, not as the number before it.
        const float v = ToSingle(comm.GetExpNumber(f.fiExp[k]));
        if (!(v == f.fVal[k])) changed = true;
        f.fVal[k] = v;
    }
    return changed;
}

}  // namespace

bool RefreshObject(TJDrawObject1& o, TKRVComm& comm) {
    bool changed = RefreshTexts(o.fTextAttrb, comm);
    changed |= PickAlternate(o.fLineAttrb, o.fLineActive, comm, true);
    changed |= PickAlternate(o.fBrushAttrb, o.fBrushActive, comm, false);
    changed |= PickAlternate(o.fDispAttrb, o.fDispActive, comm, false);
    changed |= PickAlternate(o.fTextAttrb, o.fTextActive, comm, false);
    changed |= RefreshFill(o.fFillAttrb, comm);
    return changed;
}

}  // namespace krv
