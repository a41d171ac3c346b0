#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AlarmRec.h"
#include "MemStream.h"

namespace krv {

// The alarm list of the project's regions with the user's read marks applied. Not
// locked: one thread at a time (the screen builds a new store on a worker and swaps it in).
class TAlarmDB {
public:
    TAlarmDB() = default;
    TAlarmDB(const TAlarmDB&) = delete;
    TAlarmDB& operator=(const TAlarmDB&) = delete;

    void Clear() { fList.clear(); }
    // Rebuilds the list from the server (0x4100 for regions) and applies the marks of the
    // folder's read-mark file. No reply, or a payload that does not decode, leaves the
    // list empty and fbValid false.
    void Sync(const std::vector<int32_t>& regions, const std::string& folder);
    // Sync from a reply already received (null: no reply).
    void Apply(TMemStream* reply, const std::string& folder);
    // Rewrites the read-mark file atomically from the records marked read. Refused
    // (false, file untouched) while the store is not valid, so a failed Sync never wipes
    // the marks; false also when the file cannot be written.
    bool SaveMR(const std::string& folder) const;
    // The read-mark file for the current login values ("" for an empty folder).
    static std::string MarkFile(const std::string& folder);
    // Records whose fiReaded is not 1.
    int UnreadCount() const;

    bool fbValid = false;
    std::vector<std::unique_ptr<TAlarmRec1>> fList;
};

}  // namespace krv
