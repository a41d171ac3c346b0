#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AlarmRec.h"
#include "MemStream.h"

namespace krv {

// fError of a Sync whose request got no reply (none, a time-out, or one over the cap).
inline constexpr const char* kNoAlarmReply = "No reply from the server";

// The alarm list of the project's regions with the user's read marks applied. Not
// locked: one thread at a time (the screen builds a new store on a worker and swaps it in).
class TAlarmDB {
public:
    TAlarmDB() = default;
    TAlarmDB(const TAlarmDB&) = delete;
    TAlarmDB& operator=(const TAlarmDB&) = delete;

    void Clear() { fList.clear(); }
    // Rebuilds the list from the server (0x4100 for regions) and applies the marks of the
    // folder's read-mark file. True when a list was received. No reply, or a payload that
    // does not decode, keeps the list and fbValid as they were and says why in fError.
    // cancel (may be null) ends the exchange at once when set.
    bool Sync(const std::vector<int32_t>& regions, const std::string& folder,
              const std::atomic<bool>* cancel = nullptr);
    // Sync from a reply already received (null: no reply).
    bool Apply(TMemStream* reply, const std::string& folder);
    // Rewrites the read-mark file atomically from the records marked read. Refused
    // (false, file untouched) while the store is not valid, so a failed Sync never wipes
    // the marks; false also when the file cannot be written.
    bool SaveMR(const std::string& folder) const;
    // The read-mark file for the current login values ("" for an empty folder).
    static std::string MarkFile(const std::string& folder);
    // Records whose fiReaded is not 1.
    int UnreadCount() const;

    // The list holds what a server sent (its marks may be saved).
    bool fbValid = false;
    // Why the last Sync received no list; "" after one that did.
    std::string fError;
    std::vector<std::unique_ptr<TAlarmRec1>> fList;
};

}  // namespace krv
