/*
 * Lists, object by object in page order, the expression and tag texts that loading the screen
 * registers, each with its object index and a use label. TCollector binds the output list and the
 * current object index so each append names only the use and the text. Per object the order is the
 * base live text, line, brush and display conditions, text conditions with their live texts, fill,
 * jump condition and write texts; consumers number expressions by this order.
 */
#include "Registrations.h"

namespace krv {

namespace {

// A live text is one that starts with "="; the rest is its expression.
bool IsLiveText(const std::string& s) {
    return !s.empty() && s[0] == '=';
}

class TCollector {
public:
    TCollector(std::vector<TRegistration>& out, size_t object) : fOut(out), fObject(object) {}
    // Expressions and tags go to the same list, told apart by the last field.
    void Exp(std::string use, const std::string& text) {
        fOut.push_back({fObject, std::move(use), text, false});
    }
    void Tag(std::string use, const std::string& text) {
        fOut.push_back({fObject, std::move(use), text, true});
    }

private:
    std::vector<TRegistration>& fOut;
    size_t fObject;
};

// Walks from the last element down to index 1; element 0 is the base and has no condition, so
// three elements give conditions 2 then 1.
template <typename T>
void Conditions(TCollector& c, const std::vector<T>& list, const char* what) {
    for (size_t j = list.size(); j-- > 1;) {
        c.Exp(std::string(what) + " condition " + std::to_string(j), list[j].fExpR);
    }
}

}  // namespace

std::vector<TRegistration> RegistrationsOf(const TScreenPage& page) {
    std::vector<TRegistration> out;
    for (size_t i = 0; i < page.fItems.size(); ++i) {
        const TJDrawObject1& o = *page.fItems[i];
        TCollector c(out, i);
        // Each object needs at least one text element, the base at index 0.
        const std::string& base = o.fTextAttrb[0].fTextR;
        if (IsLiveText(base)) c.Exp("live text", base.substr(1));
        Conditions(c, o.fLineAttrb, "line");
        Conditions(c, o.fBrushAttrb, "brush");
        Conditions(c, o.fDispAttrb, "display");
        // From the last text element down, each one's live text comes before its condition.
        for (size_t j = o.fTextAttrb.size(); j-- > 1;) {
            const TTextAttrb& t = o.fTextAttrb[j];
            if (IsLiveText(t.fTextR)) c.Exp("live text " + std::to_string(j), t.fTextR.substr(1));
            c.Exp("text condition " + std::to_string(j), t.fExpR);
        }
        const TFillAttrb& f = o.fFillAttrb;
        // The fill registers only when enabled with all three texts given, and then all three
        // together.
        if (f.fEnable != 0 && !f.fExpValueR.empty() && !f.fExpMaxR.empty() && !f.fExpMinR.empty()) {
            c.Exp("fill value", f.fExpValueR);
            c.Exp("fill maximum", f.fExpMaxR);
            c.Exp("fill minimum", f.fExpMinR);
        }
        const TEventAttrb& e = o.fEventAttrb;
        // An enable text of "0" or "1" is fixed and registers nothing; a jump also needs a target
        // file.
        if (e.fJumpEnableR != "0" && !e.fJumpFileR.empty() && !e.fJumpEnableR.empty() &&
            e.fJumpEnableR != "1") {
            c.Exp("jump condition", e.fJumpEnableR);
        }
        if (e.fWriteEnable && !e.fWriteAssignR.empty()) {
            c.Tag("write target", e.fWriteAssignR);
            // Write type 1 registers only the entry limits that are set and type 2 nothing beyond
            // the target; any other type registers the value and the enabled dialog texts.
            if (e.fWriteType != 1 && e.fWriteType != 2) {
                c.Exp("write value", e.fWriteExpR);
                if (e.fDlgEnable && e.fDlgTitleEnable) c.Exp("dialog title", e.fDlgTitleR);
                if (e.fDlgEnable && e.fDlgMsgEnable) c.Exp("dialog message", e.fDlgMsgR);
            } else if (e.fWriteType == 1) {
                if (!e.fMinR.empty()) c.Exp("entry minimum", e.fMinR);
                if (!e.fMaxR.empty()) c.Exp("entry maximum", e.fMaxR);
            }
        }
    }
    return out;
}

}  // namespace krv
