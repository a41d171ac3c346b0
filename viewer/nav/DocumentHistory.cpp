/*
 * Keeps the shown documents in a deque with the current one at the back; Back pops it so that the
 * new back is the document before, and Add keeps at most kMaxEntries.
 */
#include "DocumentHistory.h"

namespace krv {

void TDocumentHistory::Add(const std::string& entry) {
    if (entry.empty()) return;
    if (!fPathList.empty() && fPathList.back() == entry) return;
    fPathList.push_back(entry);
    while (fPathList.size() > kMaxEntries) fPathList.pop_front();
}

std::optional<std::string> TDocumentHistory::Back() {
    if (fPathList.size() < 2) return std::nullopt;
    fPathList.pop_back();
    return fPathList.back();
}

void TDocumentHistory::DropNewest() {
    if (!fPathList.empty()) fPathList.pop_back();
}

}  // namespace krv
