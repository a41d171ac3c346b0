/*
 * Registers an object's expressions with comm before any refresh. That covers the base live text,
 * the alternates of each list from element 1, the level fill, the jump and the write. Each helper
 * first resets its ids to -1, so parts left unused read as unregistered. RegisterObject ORs the
 * helpers' results into whether the object needs refreshing.
 */
#include "ScreenRegister.h"

namespace krv {

namespace {

// A text beginning with "=" is live: its rest is registered and the text waits for a value.
void RegisterLiveText(TTextAttrb& t, TKRVComm& comm) {
    // E.g. "=a+b" registers "a+b", keeps its id in fiExpText and clears the text until a refresh
    // sets it.
    if (t.fTextR.empty() || t.fTextR[0] != '=') return;
    t.fiExpText = comm.DoRegExp(t.fTextR.substr(1));
    t.fTextR.clear();
}

// Alternates from the last down to element 1.
template <typename T>
bool RegisterConditions(std::vector<T>& list, TKRVComm& comm) {
    // j runs from size-1 down to 1: with three elements it registers 2, then 1. Element 0 holds
    // the object's own attributes and has no condition.
    for (size_t j = list.size(); j-- > 1;) list[j].fiExp = comm.DoRegExp(list[j].fExpR);
    return list.size() > 1;
}

bool RegisterTexts(std::vector<TTextAttrb>& list, TKRVComm& comm) {
    for (size_t j = list.size(); j-- > 1;) {
        list[j].fiExpText = -1;
        RegisterLiveText(list[j], comm);
        list[j].fiExp = comm.DoRegExp(list[j].fExpR);
    }
    return list.size() > 1;
}

bool RegisterFill(TFillAttrb& f, TKRVComm& comm) {
    f.fiExp = {-1, -1, -1};
    if (f.fEnable == 0) return false;
    // A level fill missing any of its three expressions is switched off.
    if (f.fExpValueR.empty() || f.fExpMaxR.empty() || f.fExpMinR.empty()) {
        f.fEnable = 0;
        return false;
    }
    f.fiExp[0] = comm.DoRegExp(f.fExpValueR);
    f.fiExp[1] = comm.DoRegExp(f.fExpMaxR);
    f.fiExp[2] = comm.DoRegExp(f.fExpMinR);
    // A non-zero enable other than 1 registers the expressions but does not make the object live.
    return f.fEnable == 1;
}

bool RegisterJump(TEventAttrb& e, TKRVComm& comm) {
    e.fiJumpEnableExp = -1;
    if (e.fJumpEnableR == "0" || e.fJumpFileR.empty()) return false;
    e.fiJumpEnableExp =
        e.fJumpEnableR.empty() || e.fJumpEnableR == "1" ? -2 : comm.DoRegExp(e.fJumpEnableR);
    return true;
}

bool RegisterWrite(TEventAttrb& e, TKRVComm& comm) {
    e.fiWriteAssignExp = e.fiWriteExpExp = e.fiDlgTitleExp = e.fiDlgMsgExp = -1;
    e.fiMinExp = e.fiMaxExp = -1;
    if (!e.fWriteEnable || e.fWriteAssignR.empty()) return false;
    e.fiWriteAssignExp = comm.DoRegTag(e.fWriteAssignR);
    // Types other than 1 and 2 become 0, with a write expression and an optional dialog. Type 1
    // registers its limits when given, and type 2 registers nothing more.
    if (e.fWriteType != 1 && e.fWriteType != 2) {
        e.fWriteType = 0;
        e.fiWriteExpExp = comm.DoRegExp(e.fWriteExpR);
        if (e.fDlgEnable) {
            if (e.fDlgTitleEnable) e.fiDlgTitleExp = comm.DoRegExp(e.fDlgTitleR);
            if (e.fDlgMsgEnable) e.fiDlgMsgExp = comm.DoRegExp(e.fDlgMsgR);
        }
    } else if (e.fWriteType == 1) {
        if (!e.fMinR.empty()) e.fiMinExp = comm.DoRegExp(e.fMinR);
        if (!e.fMaxR.empty()) e.fiMaxExp = comm.DoRegExp(e.fMaxR);
    }
    return true;
}

}  // namespace

bool RegisterObject(TJDrawObject1& o, TKRVComm& comm) {
    bool live = false;
    if (!o.fTextAttrb.empty()) {
        TTextAttrb& base = o.fTextAttrb[0];
        base.fiExpText = -1;
        if (!base.fTextR.empty() && base.fTextR[0] == '=') {
            RegisterLiveText(base, comm);
            live = true;
        }
    }
    live |= RegisterConditions(o.fLineAttrb, comm);
    live |= RegisterConditions(o.fBrushAttrb, comm);
    live |= RegisterConditions(o.fDispAttrb, comm);
    live |= RegisterTexts(o.fTextAttrb, comm);
    live |= RegisterFill(o.fFillAttrb, comm);
    live |= RegisterJump(o.fEventAttrb, comm);
    live |= RegisterWrite(o.fEventAttrb, comm);
    return live;
}

}  // namespace krv
