#include "ScreenRefresh.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "DebugLog.h"

namespace krv {

namespace {

// Byte by byte: the result text was written a moment ago in small pieces, and the wide
// loads of memcmp would wait for those stores to retire.
bool SameText(const std::string& a, const std::string& b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

bool RefreshTexts(std::vector<TTextAttrb>& list, TKRVComm& comm, TSVVal1& pv) {
    bool changed = false;
    for (TTextAttrb& t : list) {
        if (t.fiExpText < 0) continue;
        // A result that sets no text (a table) must not show the text of another object.
        pv.fstr.clear();
        comm.GetExpVal(pv, t.fiExpText);
        if (!SameText(pv.fstr, t.fTextR)) {
            t.fTextR.swap(pv.fstr);  // pv's text is cleared before its next use
            changed = true;
        }
    }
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

// The number as a single; beyond its range it is an infinity rather than undefined.
float ToSingle(double v) {
    if (v > FLT_MAX) return INFINITY;
    if (v < -FLT_MAX) return -INFINITY;
    return static_cast<float>(v);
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

bool RefreshObject(TJDrawObject1& o, TKRVComm& comm, TSVVal1& pv) {
    bool changed = RefreshTexts(o.fTextAttrb, comm, pv);
    changed |= PickAlternate(o.fLineAttrb, o.fLineActive, comm, true);
    changed |= PickAlternate(o.fBrushAttrb, o.fBrushActive, comm, false);
    changed |= PickAlternate(o.fDispAttrb, o.fDispActive, comm, false);
    changed |= PickAlternate(o.fTextAttrb, o.fTextActive, comm, false);
    changed |= RefreshFill(o.fFillAttrb, comm);
    return changed;
}

}  // namespace krv
