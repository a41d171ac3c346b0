/*
 * Gives a loaded screen, without a server, the values its expressions produce on their own.
 * Register runs over every object first, numbering the live texts, the alternates' conditions and
 * the three level-fill expressions with comm. Refresh then reads each number back once, storing
 * the live texts, the active alternate indices and the fill values. Every registration must happen
 * before any refresh, because a refresh reads by the indices the registration stored.
 */
#include "ConstantEvaluation.h"

#include <cmath>

namespace krv {

namespace {

// A text that begins with "=" is a live text: its expression is registered and the text
// waits for the first refresh.
void RegisterLiveText(TTextAttrb& t, TKRVComm& comm) {
    // A text "=A+1" registers "A+1" and is emptied until the refresh writes the value in.
    if (!t.fTextR.starts_with('=')) return;
    t.fiExpText = comm.DoRegExp(t.fTextR.substr(1));
    t.fTextR.clear();
}

template <typename T>
void RegisterConditions(std::vector<T>& list, TKRVComm& comm) {
    // Entry 0 is the default and has no condition; the others are registered from the last down.
    // With three entries, j runs 2, then 1.
    for (size_t j = list.size(); j-- > 1;) list[j].fiExp = comm.DoRegExp(list[j].fExpR);
}

void Register(TJDrawObject1& o, TKRVComm& comm) {
    // Text 0 is marked as not live before the check, so the refresh skips it unless it starts with
    // "=".
    o.fTextAttrb[0].fiExpText = -1;
    RegisterLiveText(o.fTextAttrb[0], comm);
    RegisterConditions(o.fLineAttrb, comm);
    RegisterConditions(o.fBrushAttrb, comm);
    RegisterConditions(o.fDispAttrb, comm);
    for (size_t j = o.fTextAttrb.size(); j-- > 1;) {
        RegisterLiveText(o.fTextAttrb[j], comm);
        o.fTextAttrb[j].fiExp = comm.DoRegExp(o.fTextAttrb[j].fExpR);
    }
    TFillAttrb& f = o.fFillAttrb;
    if (f.fEnable == 0) return;
    // A fill lacking any of its value, max or min expressions is switched off and registers
    // nothing.
    if (f.fExpValueR.empty() || f.fExpMaxR.empty() || f.fExpMinR.empty()) {
        f.fEnable = 0;
        return;
    }
    f.fiExp = {comm.DoRegExp(f.fExpValueR), comm.DoRegExp(f.fExpMaxR), comm.DoRegExp(f.fExpMinR)};
}

// The first alternate whose condition holds (a number other than 0, NaN included), else 0.
template <typename T>
int32_t ActiveIndex(const std::vector<T>& list, TKRVComm& comm, TSVVal1& v) {
    for (size_t j = 1; j < list.size(); ++j) {
        // Zeroing first makes a read that leaves fdbl unset count as false.
        v.fdbl = 0;
        comm.GetExpVal(v, list[j].fiExp);
        if (v.fdbl != 0 || std::isnan(v.fdbl)) return static_cast<int32_t>(j);
    }
    return 0;
}

void Refresh(TJDrawObject1& o, TKRVComm& comm, TSVVal1& v) {
    for (TTextAttrb& t : o.fTextAttrb) {
        if (t.fiExpText < 0) continue;
        comm.GetExpVal(v, t.fiExpText);
        t.fTextR = v.fstr;
    }
    o.fLineActive = ActiveIndex(o.fLineAttrb, comm, v);
    o.fBrushActive = ActiveIndex(o.fBrushAttrb, comm, v);
    o.fDispActive = ActiveIndex(o.fDispAttrb, comm, v);
    o.fTextActive = ActiveIndex(o.fTextAttrb, comm, v);
    TFillAttrb& f = o.fFillAttrb;
    // Only an fEnable of exactly 1 is refreshed; the three slots hold value, max and min, in that
    // order.
    if (f.fEnable != 1) return;
    for (size_t k = 0; k < 3; ++k) {
        comm.GetExpVal(v, f.fiExp[k]);
        f.fVal[k] = static_cast<float>(v.fdbl);
    }
}

}  // namespace

void EvaluateConstants(TScreenPage& page, TKRVComm& comm) {
    for (const auto& o : page.fItems) Register(*o, comm);
    TSVVal1 v;
    for (const auto& o : page.fItems) Refresh(*o, comm, v);
}

}  // namespace krv
