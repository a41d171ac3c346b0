#pragma once

#include <deque>
#include <optional>
#include <string>

namespace krv {

// The documents shown, oldest first, for the back step.
class TDocumentHistory {
public:
    static constexpr size_t kMaxEntries = 100;

    // Records a shown document: "" is ignored, the newest entry is not repeated, and the
    // oldest entries go beyond the limit.
    void Add(const std::string& entry);
    // A back step: drops the newest entry and returns the one before it; nothing
    // (and no change) with fewer than two entries.
    std::optional<std::string> Back();
    // Drops the newest entry (its screen failed to load).
    void DropNewest();
    void Clear() { fPathList.clear(); }

    size_t Size() const { return fPathList.size(); }
    const std::deque<std::string>& Entries() const { return fPathList; }

private:
    std::deque<std::string> fPathList;
};

}  // namespace krv
