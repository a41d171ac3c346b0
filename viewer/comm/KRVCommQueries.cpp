#include "DateTime.h"
#include "DebugLog.h"
#include "Globals.h"
#include "KRVComm.h"
#include "RegistryConfig.h"
#include "Wire.h"

namespace krv {

namespace {

// The reply cut to its own frame, positioned at offset.
void CutToFrame(TMemStream& r, size_t offset) {
    size_t frameLen = 0;
    FrameComplete(r, frameLen);
    r.Resize(frameLen);
    r.SetPosition(offset);
}

// A count from a reply: negative counts are empty.
size_t CountOf(int32_t v) {
    return v < 0 ? 0 : static_cast<size_t>(v);
}

}  // namespace

int TKRVComm::GetServerDir(const std::string& cmd, std::vector<std::string>& slDir,
                           std::vector<TServerFile>& slFile) {
    slDir.clear();
    slFile.clear();
    if (cmd.size() > 255) {
        DebugLog("folder listing refused: path of %zu bytes", cmd.size());
        return -1;
    }
    TMemStream req;
    if (!SetCmdHeader(req, cmdServerDir, "KR00")) return -1;
    WriteStr(req, cmd, true);
    FinishFrame(req);
    auto reply = Exchange(req, fNet.maxReply);
    if (!reply) return -1;
    TMemStream& r = *reply;
    CutToFrame(r, 8);
    const int32_t result = ReadInt32(r);
    const size_t d = CountOf(ReadInt32(r));
    const size_t f = CountOf(ReadInt32(r));
    for (size_t i = 0; i < d && !r.Overrun(); ++i) {
        std::string name = ReadStr(r, -1, true);
        if (!r.Overrun()) slDir.push_back(std::move(name));
    }
    for (size_t i = 0; i < f && !r.Overrun(); ++i) {
        TServerFile file;
        file.name = ReadStr(r, -1, true);
        const int32_t size = ReadInt32(r);
        if (r.Overrun() || size < 0 || static_cast<size_t>(size) > r.Remaining()) break;
        if (size > 0) {
            file.content = std::make_unique<TMemStream>();
            file.content->Write(r.Data() + r.Position(), static_cast<size_t>(size));
            file.content->SetPosition(0);
            r.Skip(static_cast<size_t>(size));
        }
        slFile.push_back(std::move(file));
    }
    if (r.Overrun()) DebugLog("folder listing reply is malformed; kept what was read");
    return result;
}

void TKRVComm::ClearHist(std::vector<THistTag>& tags) {
    for (auto& t : tags) t.hist.reset();
}

void TKRVComm::GetHist(std::vector<THistTag>& tags, double st, double ed, bool bRaw) {
    ClearHist(tags);
    TMemStream req;
    if (!SetCmdHeader(req, bRaw ? cmdHistoryRaw : cmdHistory, "KR00")) return;
    WriteInt64(req, DateTimeToUnix(st));
    WriteInt64(req, DateTimeToUnix(ed));
    WriteInt32(req, static_cast<int32_t>(tags.size()));
    for (const auto& t : tags) {
        if (t.name.size() > 255) {
            DebugLog("history query refused: tag name of %zu bytes", t.name.size());
            return;
        }
        WriteByte(req, static_cast<uint8_t>(t.name.size()));
    }
    WritePadToAlign(req);
    for (const auto& t : tags) WriteStr(req, t.name, false);
    FinishFrame(req);

    auto reply = Exchange(req, fNet.maxReply);
    if (!reply) return;
    TMemStream& r = *reply;
    CutToFrame(r, 16);
    const size_t c = CountOf(ReadInt32(r));
    const int64_t base = ReadInt64(r);
    for (size_t i = 0; i < c && !r.Overrun(); ++i) {
        if (i >= tags.size()) {
            DebugLog("history reply has %zu results for %zu tags", c, tags.size());
            break;
        }
        const size_t m = CountOf(ReadInt32(r));
        if (r.Overrun() || m > r.Remaining()) break;
        std::vector<uint8_t> codes(m);
        r.Read(codes.data(), m);
        r.Skip(PadOf(m));
        auto list = std::make_unique<THistList>();
        for (size_t k = 0; k < m; ++k) {
            THistItem item;
            const int32_t offset = ReadInt32(r);
            item.fDt = UnixToDateTime(base + offset);
            item.fiTy = codes[k];
            if (codes[k] <= kCodeMaxText) {
                item.fStr = ReadStr(r, codes[k], true);
            } else if (codes[k] == kCodeDouble) {
                item.fdbl = ReadDouble(r);
            } else if (codes[k] == kCodeInt32) {
                item.fdbl = ReadInt32(r);
            }
            if (r.Overrun()) break;
            list->push_back(std::move(item));
        }
        tags[i].hist = std::move(list);
    }
    if (r.Overrun()) DebugLog("history reply is malformed; kept what was read");
}

bool TKRVComm::GetTable(const TMemStream& req, std::vector<std::string>& sl, bool browse) {
    sl.clear();
    auto reply = Exchange(req, fNet.maxReply);
    if (!reply) return false;
    TMemStream& r = *reply;
    CutToFrame(r, 12);
    const int32_t rows = ReadInt32(r);
    const int32_t cols = ReadInt32(r);
    if (browse && rows == -99 && cols == -1) {
        gLastError.Set("user/password incorrect");
        return false;
    }
    if (r.Overrun() || rows <= 0 || cols <= 0) return !r.Overrun();
    const uint64_t cells = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
    if (cells > r.Remaining()) {
        DebugLog("table reply: %d x %d cells overrun the reply", rows, cols);
        return false;
    }
    std::vector<uint8_t> lengths(cells);
    r.Read(lengths.data(), cells);
    size_t k = 0;
    for (int32_t row = 0; row < rows; ++row) {
        std::string line;
        for (int32_t col = 0; col < cols; ++col) {
            line += ReadStr(r, lengths[k++], true);
            line += '\t';
        }
        if (r.Overrun()) {
            DebugLog("table reply is malformed; kept %zu rows", sl.size());
            return false;
        }
        sl.push_back(std::move(line));
    }
    return true;
}

bool TKRVComm::GetTrend(std::vector<std::string>& sl) {
    TMemStream req;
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
    WriteByte(req, static_cast<uint8_t>(texts[0].size()));
    WriteByte(req, 0);
    WriteByte(req, static_cast<uint8_t>(texts[1].size()));
    WriteByte(req, static_cast<uint8_t>(texts[2].size()));
    for (const auto& t : texts) WriteStr(req, t, false);
    FinishFrame(req);
    return GetTable(req, sl, true);
}

}  // namespace krv
