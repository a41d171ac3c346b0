/*
 * Keeps the recently-used path list. SetStored loads the saved text, and AddHistory collects this
 * run's paths apart from it. Merge then folds those paths in front and trims the list, and
 * StoredText gives the text to save. Merge does nothing until AddHistory has accepted a path.
 */
#include "RecentList.h"

#include <algorithm>

#include "LauncherFile.h"

namespace krv {

namespace {

void MoveToFront(std::vector<std::string>& list, const std::string& path) {
    // Removing every copy first keeps each path in the list once.
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
}

}  // namespace

void TRecentList::SetStored(std::string_view text) {
    fList.clear();
    for (std::string& line : SplitLines(text)) {
        if (!line.empty()) fList.push_back(std::move(line));
    }
}

std::string TRecentList::StoredText() const {
    std::string text;
    for (const std::string& p : fList) text += p + "\r\n";
    return text;
}

bool TRecentList::AddHistory(const std::string& path) {
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos) return false;
    fAdded = true;
    MoveToFront(fNewHistory, path);
    return true;
}

bool TRecentList::Merge() {
    if (!fAdded) return false;
    // Reverse order leaves the run's newest path first: list [a,b,c] and new [x,a] give [a,b,c],
    // then [x,a,b,c].
    for (auto it = fNewHistory.rbegin(); it != fNewHistory.rend(); ++it) MoveToFront(fList, *it);
    // A negative maximum keeps the whole list.
    if (fMaxHistory >= 0 && fList.size() > static_cast<size_t>(fMaxHistory)) {
        fList.resize(fMaxHistory);
    }
    return true;
}

void TRecentList::Clear() {
    fList.clear();
    fNewHistory.clear();
}

std::string TRecentList::Prefix(int n) {
    if (n >= 0 && n <= 9) return std::string("&") + char('0' + n) + " ";
    if (n >= 10 && n <= 35) return std::string("&") + char('A' + n - 10) + " ";
    return {};
}

std::string TRecentList::FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace krv
