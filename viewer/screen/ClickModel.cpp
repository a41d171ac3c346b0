/*
 * Turns a pointer release on a screen into an action for the control. A click takes the first
 * shown candidate, finds the nearest object or group above with an event, checks authority, and
 * either asks for an overlay, remembered in fPending under a ticket, or writes and jumps at once.
 * Answer accepts only the pending ticket of the current generation, writes the overlay's value and
 * then jumps. The jump comes last in both paths because its callback may replace the screen.
 */
#include "ClickModel.h"

#include <algorithm>
#include <exception>

#include "DocumentCommand.h"
#include "Globals.h"
#include "GroupLinks.h"
#include "ScreenRefresh.h"
#include "WriteReport.h"

namespace krv {

namespace {

bool HidesItself(const TJDrawObject1& o) {
    // fDispActive selects the active display alternate; 0 or an index past the end counts as
    // shown, and only an alternate whose fiDisp is 0 hides.
    const int32_t a = o.fDispActive;
    return a > 0 && static_cast<size_t>(a) < o.fDispAttrb.size() &&
           o.fDispAttrb[static_cast<size_t>(a)].fiDisp == 0;
}

bool HasEvent(const TJDrawObject1& o) {
    const TEventAttrb& e = o.fEventAttrb;
    // A jump condition that is set (-2 or an expression) or an enabled write with an assignment
    // target.
    return e.fiJumpEnableExp != -1 || (e.fWriteEnable && e.fiWriteAssignExp >= 0);
}

bool Authorised(int32_t auth) {
    // Zero or negative needs no authority; any other level must be in gAuthList.
    return auth <= 0 || std::find(gAuthList.begin(), gAuthList.end(), auth) != gAuthList.end();
}

}  // namespace

bool TClickModel::Shown(const TJDrawObject1& o) const {
    if (HidesItself(o)) return false;
    bool shown = true;
    ForEachGroupAbove(o, fModel.Page().fItems.size(), [&](const TJDrawObject1& g) {
        // Turns false at the first group above that hides itself, which hides the object too.
        shown = !HidesItself(g);
        return shown;
    });
    return shown;
}

TJDrawObject1* TClickModel::EventObject(TJDrawObject1& hit) const {
    // The object's own event comes before any group's.
    if (HasEvent(hit)) return &hit;
    TJDrawObject1* found = nullptr;
    ForEachGroupAbove(hit, fModel.Page().fItems.size(), [&](TJDrawObject1& g) {
        if (HasEvent(g)) found = &g;
        return found == nullptr;
    });
    return found;
}

TClickAction TClickModel::Click(std::span<TJDrawObject1* const> candidates) {
    for (TJDrawObject1* c : candidates) {
        // The first shown candidate decides, even when neither it nor any group above it has an
        // event.
        if (c != nullptr && Shown(*c)) return Click(c);
    }
    return {};
}

TClickAction TClickModel::Click(TJDrawObject1* hit) {
    // Events exist only on a screen whose load registered them.
    if (hit == nullptr || !fModel.Live()) return {};
    TJDrawObject1* clicked = EventObject(*hit);
    if (clicked == nullptr || !Authorised(clicked->fEventAttrb.fAuth)) return {};
    try {
        return Handle(*clicked);
    } catch (const std::exception& e) {
        // Any exception becomes the action's error, so Click never throws.
        TClickAction a;
        a.error = e.what();
        return a;
    }
}

TClickAction TClickModel::Handle(TJDrawObject1& clicked) {
    TClickAction a;
    const TEventAttrb& e = clicked.fEventAttrb;
    bool write = e.fWriteEnable && e.fiWriteAssignExp >= 0;
    if (write) {
        // A target that has not had a value yet cannot be written to.
        const TSVVal1* target = fModel.Comm().TagCell(e.fiWriteAssignExp);
        write = target != nullptr && target->fTy != tyNone;
    }
    if (write) {
        // Type 1 asks for a number with limits and digits, 2 for a text; any other type writes the
        // expression's value, after a confirmation when fDlgEnable is set.
        switch (e.fWriteType) {
            case 1:
                a.overlay = TOverlay::Number;
                a.title = e.fTitleR;
                a.min = LimitOf(e.fiMinExp, e.fMinR);
                a.max = LimitOf(e.fiMaxExp, e.fMaxR);
                a.digits = e.fDigits;
                break;
            case 2:
                a.overlay = TOverlay::Text;
                a.title = e.fTitleR;
                break;
            default:
                if (e.fDlgEnable) {
                    a.overlay = TOverlay::Confirm;
                    a.title = TextOf(e.fiDlgTitleExp, e.fDlgTitleR);
                    a.message = TextOf(e.fiDlgMsgExp, e.fDlgMsgR);
                    if (a.message.empty()) a.message = kAskWriteText;
                } else {
                    // No overlay to ask: written at once with an empty value, ProcWrite taking the
                    // expression's text.
                    a.write = ProcWrite(clicked, {}, a.error);
                }
        }
    }
    if (a.overlay != TOverlay::None) {
        // The generation ties the stored pointer to this screen and the serial to this click; the
        // jump waits for the answer.
        fPending = {{fModel.Generation(), ++fSerial}, &clicked, a.min, a.max, a.digits};
        a.ticket = fPending.ticket;
        return a;
    }
    // Runs whether or not a write was made or succeeded.
    ProcJump(&clicked, a);
    return a;
}

TClickAction TClickModel::Answer(const TClickTicket& ticket, int result, const TWriteValue& value) {
    if (fPending.object == nullptr || !(ticket == fPending.ticket) ||
        ticket.generation != fModel.Generation())
        return {};
    // Copied and cleared before the result is looked at, so a cancel also uses the ticket up and a
    // repeated answer reaches nothing.
    const TPending p = fPending;
    fPending = {};
    if (result != 1) return {};
    TClickAction a;
    try {
        TWriteValue v = value;
        if (const double* d = std::get_if<double>(&value);
            d != nullptr && p.object->fEventAttrb.fWriteType == 1) {
            // The entry's own check, repeated: what is written is rounded and in range.
            const double r = RoundToDigits(*d, p.digits);
            if (!WithinLimits(r, p.min, p.max)) {
                a.error = kOutOfRangeText;
                return a;
            }
            v = r;
        }
        a.write = ProcWrite(*p.object, v, a.error);
        ProcJump(p.object, a);
    } catch (const std::exception& e) {
        a.error = e.what();
    }
    return a;
}

TWriteOutcome TClickModel::ProcWrite(TJDrawObject1& sel, const TWriteValue& value,
                                     std::string& error) {
    TKRVComm& comm = fModel.Comm();
    // Nothing is sent without a subscription.
    if (!comm.Connected()) return TWriteOutcome::None;
    const TEventAttrb& e = sel.fEventAttrb;
    TSVVal1 cell;
    // Entry types write the overlay's value; any other type writes the text of the write
    // expression when there is one.
    if (e.fWriteType == 1 || e.fWriteType == 2) {
        cell = EntryCell(e.fWriteType, value);
    } else if (e.fiWriteExpExp >= 0) {
        TSVVal1 pv;
        comm.GetExpVal(pv, e.fiWriteExpExp);
        cell = ExpressionTextCell(pv.fstr);
    }
    if (cell.fTy == tyNone) return TWriteOutcome::None;
    // Cleared first, so the failure text carries only this write's error.
    gLastError.Clear();
    if (!comm.AddWrite(e.fWriteAssignR, cell) || !comm.ExecWrite()) {
        error = WriteFailureText(e.fWriteAssignR, gLastError.Get());
        return TWriteOutcome::Failed;
    }
    return TWriteOutcome::Queued;
}

void TClickModel::ProcJump(TJDrawObject1* sel, TClickAction& action) {
    if (sel == nullptr) return;
    const TEventAttrb& e = sel->fEventAttrb;
    // -2 jumps unconditionally, 0 and above only when the expression holds, and -1 never.
    bool holds = e.fiJumpEnableExp == -2;
    if (e.fiJumpEnableExp >= 0) {
        TSVVal1 pv;
        pv.fdbl = 0;
        fModel.Comm().GetExpVal(pv, e.fiJumpEnableExp);
        holds = Holds(pv.fdbl);
    }
    if (!holds) return;
    if (!gJumpNotify) {
        // Without a callback the control shows a message instead, and the screen stays.
        action.jumpMessage = "Jump to " + e.fJumpFileR;
        return;
    }
    // The callback replaces this screen: nothing of it may be touched afterwards.
    const std::string command = e.fJumpFileR + e.ToReplaceStr();
    // The callback and command are copies held here, so nothing of sel is read during or after the
    // call.
    const TKRVMenuNotify notify = gJumpNotify;
    action.jumped = true;
    notify(fSender, command);
}

std::string TClickModel::TextOf(int32_t idx, const std::string& text) {
    if (idx < 0) return text;
    TSVVal1 pv;
    fModel.Comm().GetExpVal(pv, idx);
    return pv.fstr;
}

double TClickModel::LimitOf(int32_t idx, const std::string& text) {
    // An empty limit text means no limit, whatever the expression index.
    if (text.empty() || idx < 0) return kNoLimit;
    TSVVal1 pv;
    pv.fdbl = 0;
    fModel.Comm().GetExpVal(pv, idx);
    return pv.fdbl;
}

}  // namespace krv
