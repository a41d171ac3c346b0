/*
 * Holds the alarm list fetched from the server and each alarm's read state. Sync downloads and
 * hands the reply to Apply. Apply decodes it and marks alarms read from a mark file kept per
 * folder, server and project. SaveMR writes the marks back, and UnreadCount counts what is left
 * unread.
 */
#include "AlarmDB.h"

#include "AlarmPayload.h"
#include "FileCache.h"
#include "Globals.h"
#include "KRVComm.h"
#include "ReadMarks.h"

namespace krv {

std::string TAlarmDB::MarkFile(const std::string& folder) {
    if (folder.empty()) return {};  // never a file at the root
    // The path also depends on the current server and project, so those globals must be set before
    // marks are loaded or saved.
    return ReadMarkPath(folder, gServer.Get(), gProject.Get());
}

bool TAlarmDB::Sync(const std::vector<int32_t>& regions, const std::string& folder,
                    const std::atomic<bool>* cancel) {
    std::unique_ptr<TMemStream> reply;
    {
        // The client exists only inside this block and is destroyed before the reply is applied.
        TKRVComm comm;
        comm.fNet.cancel = cancel;
        reply = comm.DoDownloadAlarm(regions);
    }
    return Apply(reply.get(), folder);
}

bool TAlarmDB::Apply(TMemStream* reply, const std::string& folder) {
    // A failed exchange is no news about the alarms: the last list stays.
    if (!reply) {
        fError = kNoAlarmReply;
        return false;
    }
    std::vector<std::unique_ptr<TAlarmRec1>> list;
    std::string error;
    // A reply that does not decode keeps the previous list and records why.
    if (!DecodeAlarmPayload(*reply, list, &error)) {
        fError = error;
        return false;
    }
    const TReadMarks marks = LoadReadMarks(MarkFile(folder));
    for (auto& r : list) {
        r->fiReaded = 0;
        const auto it = marks.find(r->fID);
        // A mark counts only when it still equals the record's current GetCS. A record that
        // changed since it was read therefore shows as unread again.
        if (it != marks.end() && it->second == r->GetCS()) r->fiReaded = 1;
    }
    // The list is replaced only after a full successful decode.
    fList = std::move(list);
    fbValid = true;
    fError.clear();
    return true;
}

bool TAlarmDB::SaveMR(const std::string& folder) const {
    // Nothing is saved before the first successful Apply. An empty folder gives no path, so the
    // result is false.
    if (!fbValid) return false;
    std::vector<const TAlarmRec1*> records;
    records.reserve(fList.size());
    for (const auto& r : fList) records.push_back(r.get());
    const std::string text = FormatReadMarks(records);
    const std::string path = MarkFile(folder);
    return !path.empty() && WriteFileAtomic(path, text.data(), text.size());
}

int TAlarmDB::UnreadCount() const {
    int n = 0;
    for (const auto& r : fList) {
        // Anything other than 1 counts as unread.
        if (r->fiReaded != 1) ++n;
    }
    return n;
}

}  // namespace krv
