#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

// The most-recently-used list of launcher files: the stored list, most recent first, and
// the paths added during this run. Paths compare exactly (file names are case-sensitive).
class TRecentList {
public:
    explicit TRecentList(int maxHistory = 10) : fMaxHistory(maxHistory) {}

    // The stored list as read: every path ends with CR LF, LF or CR; empty lines are dropped.
    void SetStored(std::string_view text);
    // The list to store: every path followed by CR LF.
    std::string StoredText() const;

    // Records a path as the most recent of this run; nothing is stored yet. A path holding a
    // line break is refused (false): the stored form ends every path at a line break, so it
    // would come back as two entries, one of them a path nobody opened.
    bool AddHistory(const std::string& path);
    // Puts the paths of this run, most recent first, before the earlier ones and cuts the
    // list to its maximum. False when nothing was added in this run (nothing to write).
    bool Merge();
    void Clear();

    const std::vector<std::string>& Entries() const { return fList; }
    int MaxHistory() const { return fMaxHistory; }
    void SetMaxHistory(int max) { fMaxHistory = max; }

    // The accelerator before entry n: "&0 " to "&9 ", "&A " to "&Z ", then none.
    static std::string Prefix(int n);
    // The folder of a path: without its last component and trailing separator ("/" stays).
    static std::string FolderOf(const std::string& path);

private:
    std::vector<std::string> fList;
    std::vector<std::string> fNewHistory;
    bool fAdded = false;
    int fMaxHistory;
};

}  // namespace krv
