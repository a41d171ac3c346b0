/*
 * Joins the event's rename pairs into the tail of a document command.
 */
#include "EventAttrb.h"

namespace krv {

std::string TEventAttrb::ToReplaceStr() const {
    std::string s = ";";
    for (const auto& pair : fReplaceTag) {
        // Pairs with an empty source are left out.
        if (pair.fSrcTag.empty()) continue;
        s += pair.fSrcTag;
        s += '\t';
        s += pair.fDesTag;
        s += ';';
    }
    return s;
}

}  // namespace krv
