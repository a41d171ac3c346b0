/*
 * Runs the folder-listing, history, trend and browse queries of the monitoring-server client. Each
 * builds a frame, exchanges it on a fresh connection through Exchange and leaves decoding to the
 * reply readers. The trend request is a bare 12-byte frame, and browse builds its own header from
 * stored registry texts.
 */
#include "DateTime.h"
#include "DebugLog.h"
#include "Globals.h"
#include "KRVComm.h"
#include "RegistryConfig.h"
#include "ReplyReaders.h"
#include "Wire.h"

namespace krv {

int TKRVComm::GetServerDir(const std::string& cmd, std::vector<std::string>& slDir,
                           std::vector<TServerFile>& slFile, bool* answered) {
    // Outputs are reset first, so a refusal or a lost reply leaves them empty and answered false.
    slDir.clear();
    slFile.clear();
    if (answered) *answered = false;
    if (cmd.size() > 255) {
        DebugLog("folder listing refused: path of %zu bytes", cmd.size());
        return -1;
    }
    TMemStream req;
    if (!SetCmdHeader(req, cmdServerDir, "KR00")) return -1;
    WriteStr(req, cmd, true);
    FinishFrame(req);
    // A menu waits for the listing: a server that answers a byte at a time is not waited
    // for past the budget.
    auto reply = Exchange(req, WithBudget(fNet, fNet.listDeadlineMs));
    if (!reply) return -1;
    // From here a -1 comes from the reply itself, not from a failed exchange.
    if (answered) *answered = true;
    return ParseServerDirReply(*reply, slDir, slFile);
}

void TKRVComm::ClearHist(std::vector<THistTag>& tags) {
    for (auto& t : tags) t.hist.reset();
}

bool TKRVComm::GetHist(std::vector<THistTag>& tags, double st, double ed, bool bRaw) {
    ClearHist(tags);
    TMemStream req;
    if (!SetCmdHeader(req, bRaw ? cmdHistoryRaw : cmdHistory, "KR00")) return false;
    WriteInt64(req, DateTimeToUnix(st));
    WriteInt64(req, DateTimeToUnix(ed));
    // Layout: tag count, one length byte per tag, padding, then the names. A name over 255 bytes
    // stops the query before anything is sent, with every hist still null.
    WriteInt32(req, static_cast<int32_t>(tags.size()));
    for (const auto& t : tags) {
        if (t.name.size() > 255) {
            DebugLog("history query refused: tag name of %zu bytes", t.name.size());
            return false;
        }
        WriteByte(req, static_cast<uint8_t>(t.name.size()));
    }
    WritePadToAlign(req);
    for (const auto& t : tags) WriteStr(req, t.name, false);
    FinishFrame(req);

    auto reply = Exchange(req, fNet.maxReply);
    if (!reply) return false;
    // True means only that the server answered; what the parse found is left in tags.
    ParseHistReply(*reply, tags);
    return true;
}

bool TKRVComm::GetTable(const TMemStream& req, std::vector<std::string>& sl, bool browse) {
    sl.clear();
    auto reply = Exchange(req, fNet.maxReply);
    return reply && ParseTableReply(*reply, sl, browse);
}

bool TKRVComm::GetTrend(std::vector<std::string>& sl) {
    TMemStream req;
    // Length, magic and command make the whole 12-byte frame: no login texts and no FinishFrame.
    WriteInt32(req, 12);
    req.Write("KR00", 4);
    WriteInt32(req, cmdTrend);
    return GetTable(req, sl, false);
}

bool TKRVComm::GetBrowse(std::vector<std::string>& sl) {
    sl.clear();
    const std::string texts[3] = {ReadRegistryItem(riCustomer), ReadRegistryItem(riUser),
                                  ReadRegistryItem(riPassword)};
    for (const auto& t : texts) {
        if (t.size() > 255) {
            DebugLog("table query refused: a stored text of %zu bytes", t.size());
            return false;
        }
    }
    TMemStream req;
    WriteInt32(req, 0);
    req.Write("KR00", 4);
    WriteInt32(req, cmdBrowse);
    // The counts keep the login header's order, customer, project, user, password, with the
    // project slot left 0.
    WriteByte(req, static_cast<uint8_t>(texts[0].size()));
    WriteByte(req, 0);
    WriteByte(req, static_cast<uint8_t>(texts[1].size()));
    WriteByte(req, static_cast<uint8_t>(texts[2].size()));
    for (const auto& t : texts) WriteStr(req, t, false);
    FinishFrame(req);
    return GetTable(req, sl, true);
}

}  // namespace krv
