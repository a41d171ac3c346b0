#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Backoff.h"
#include "MemStream.h"
#include "SVVal1.h"
#include "Socket.h"

namespace krv {

class TMyLua;
class TWorker;
class TRegionWorker;

// Command codes of the monitoring-server protocol.
enum TKRVCommand : int32_t {
    cmdProject = 0x9000,
    cmdServerDir = 0x9001,
    cmdFile = 0x9002,
    cmdAlarmList = 0x4100,
    cmdAlarmComments = 0x4200,
    cmdAlarmUpload = 0x4300,
    cmdRegion = 0x4500,
    cmdBrowse = 0x5000,
    cmdTrend = 0x5100,
    cmdSubscribe = 0x6000,
    cmdWrite = 0x7000,
    cmdHistory = 0x8000,
    cmdHistoryRaw = 0x8001,
};

// Download status codes.
enum TDownloadStatus : int {
    dsContent = 0,
    dsUpToDate = 1,
    dsRefused = 1001,
    dsFailed = 1002,
    dsNoReply = 10000,
};

// A file of a server folder listing; content is null for an empty file.
struct TServerFile {
    std::string name;
    std::unique_ptr<TMemStream> content;
};

// A tag of a history query with its points once fetched (null: no result).
struct THistTag {
    std::string name;
    std::unique_ptr<THistList> hist;
};

// The compiled evaluation behind TKRVComm::GetExpText and GetExpNumber (in MyLuaEval.cpp, so
// that a refresh's call reaches the interpreter in one step): with active as the tag reads'
// state, -1 or false when lua has no compiled function for idx (it then goes by name).
int EvalExpText(TMyLua* lua, int idx, bool active, std::string& text);
bool EvalExpNumber(TMyLua* lua, int idx, bool active, double& out);
// Runs body(ctx) with the compiled evaluations it makes sharing protected calls instead of
// making one each: each keeps its own budget and outcome, a failure's message included.
// A failure unwinds body, which is then called again and must first ask for the
// evaluation that failed (it gets the failure as its result) and go on from there: body
// keeps its own place and advances it only when an evaluation has returned.
void RunSharedCalls(TMyLua* lua, void (*body)(void*), void* ctx);

// Client of the monitoring server. Used by one thread at a time.
class TKRVComm {
public:
    TKRVComm();
    ~TKRVComm();
    TKRVComm(const TKRVComm&) = delete;
    TKRVComm& operator=(const TKRVComm&) = delete;

    // --- connection and exchange
    // Host: the argument, else gServer, else the fallback SERVER item.
    TSocket DoConnect(const std::string& AServer);
    // Sends sr whole and returns the reply frame (trailing bytes kept behind it).
    // With pSock holding an open socket it is used and kept; with pSock empty a new
    // connection is opened and kept in it; without pSock the connection is closed.
    std::unique_ptr<TMemStream> SendRecv(const TMemStream& sr, TSocket* pSock,
                                         const std::string& server);
    // Writes the request header (length left 0 for the caller). False when a login
    // text is too long for its count byte: no request may then be sent.
    static bool SetCmdHeader(TMemStream& mem, int32_t iCmd, const char* sVer);
    // Sets the length field to the frame size.
    static void FinishFrame(TMemStream& mem);

    // --- tag registry
    int DoRegTag(const std::string& tag);
    // Copies the cell of tag idx into pv; false for an index that is not registered.
    bool GetTagVal(TSVVal1& pv, int idx) const;
    // The cell of tag idx itself (nullptr when not registered).
    const TSVVal1* TagCell(int idx) const {
        const TTagEntry* t = TagEntry(idx);
        return t ? &t->cell : nullptr;
    }
    int TagCount() const { return static_cast<int>(fTagList.size()); }
    // The key of tag idx ("" when not registered).
    std::string TagKey(int idx) const {
        const TTagEntry* t = TagEntry(idx);
        return t ? t->key : std::string();
    }
    // Forgets every tag and expression. The Lua state of the expressions is not closed
    // here but kept for ReleaseRetired (or the next Clear), off the path of a new screen.
    void Clear();
    // Closes the Lua state the last Clear set aside.
    void ReleaseRetired();
    bool HasRetired() const { return fRetiredLua != nullptr; }

    // --- expressions (Lua)
    int DoRegExp(const std::string& Exp);
    void GetExpVal(TSVVal1& pv, int idx);
    // The number GetExpVal would leave in a cell holding 0, without making the text (for
    // conditions and levels, which read only the number).
    double GetExpNumber(int idx) {
        double v = 0.0;
        if (EvalExpNumber(fLua.get(), idx, Connected() && Linked(), v)) return v;
        return ExpNumberByName(idx);
    }
    // The text GetExpVal would leave in a cell whose text is empty ("" for a result that
    // sets none), written into text only when it differs; true when it did.
    bool GetExpText(int idx, std::string& text) {
        const int changed = EvalExpText(fLua.get(), idx, Connected() && Linked(), text);
        if (changed >= 0) return changed != 0;
        return ExpTextByName(idx, text);
    }
    void DoCall(TSVVal1& pv, const std::string& ss);
    // Runs body() with the evaluations it makes through GetExpText and GetExpNumber sharing
    // protected calls (RunSharedCalls tells what body must then do).
    template <typename F>
    void RunEvaluations(F& body) {
        RunSharedCalls(
            fLua.get(), [](void* p) { (*static_cast<F*>(p))(); }, &body);
    }

    // --- live-value subscription
    // A live subscription is wanted.
    bool Connected() const { return fActive.load(); }
    // True subscribes the registered tags (nothing without tags) and starts the receive
    // thread, which sends the request itself so the caller never waits; False stops and
    // joins the thread and forgets every tag and expression.
    void SetConnected(bool on);
    // The kept connection is open.
    bool Linked() const { return fLinked.load(); }
    // Applies every complete received frame, oldest first.
    void DoScan();
    // Parses one frame at the start of mem; true when it carried at least one value.
    bool DoParse(TMemStream& mem);
    // Received bytes not yet applied.
    size_t BufferedBytes() {
        std::lock_guard lock(fMutex);
        return frecv0.Size();
    }
    // Fired after each scan.
    std::function<void(TKRVComm&)> fDataChangeNotify;
    // A kept connection that completes no frame for this long is renewed (bytes that never
    // make up a frame do not count).
    int fSilenceMs = 60000;
    // The longest wait of the live subscription's receive thread in one poll before it looks
    // at the silence time again (a stop wakes it at once).
    int fPollMs = 50;
    // Waits between attempts to renew a lost kept connection (live values and regions).
    TBackoffTimes fReconnect;

    // --- alarm-region registration on a kept connection
    // The first reply is waited for at most fNet.replyTimeoutMs, however it trickles.
    void RegisterRegion(const std::string& server, bool bDisReg);
    std::vector<int32_t> fRegionIDs;
    // Set by the region thread when a notification arrives; the owner clears it.
    std::atomic<bool> fbAlarm{false};
    bool fbRegion = false;

    // --- writes
    // False (nothing queued) for a key over 255 bytes, a text value over 200 bytes, or an
    // integer cell whose number is not finite or does not fit 64 bits.
    bool AddWrite(const std::string& tag, const TSVVal1& pv);
    // Hands the queued writes, as one request, to the process's write sender and empties
    // the queue; the sender reports how the write ended. False (nothing leaves) when no
    // write was ever queued, the login texts cannot be sent, or no sender is installed.
    bool ExecWrite();

    // --- downloads
    int DoDownload(TMemStream& sr, const std::string& pa, int64_t& iDate, bool bDoc,
                   std::vector<int32_t>* pAuth);
    int DoDownload2(TMemStream& sr, const std::string& pa, int64_t& iDate);
    std::string SaveToCache(const std::string& path, const std::string& dir);

    // --- queries
    // Within fNet.listDeadlineMs from the connect; answered, when given, tells whether a
    // reply came (a -1 from the server is then its own).
    int GetServerDir(const std::string& cmd, std::vector<std::string>& slDir,
                     std::vector<TServerFile>& slFile, bool* answered = nullptr);
    // True when the server answered (its points are then in tags); false on no reply.
    bool GetHist(std::vector<THistTag>& tags, double st, double ed, bool bRaw);
    static void ClearHist(std::vector<THistTag>& tags);
    bool GetTrend(std::vector<std::string>& sl);
    bool GetBrowse(std::vector<std::string>& sl);

    // --- alarm exchanges
    std::unique_ptr<TMemStream> DoDownloadAlarm(const std::vector<int32_t>& ids);
    std::unique_ptr<TMemStream> DoDownloadAlarmComment(int64_t id);
    void DoUploadAlarmComment(int64_t id, const TMemStream& mem, int32_t& Aid2, int64_t& iDt);

    // Host of the last connection opened by DoConnect.
    std::string fHost0;
    // Time-outs and size cap of this client's exchanges.
    TNetLimits fNet;

private:
    // GetExpVal, GetExpNumber and GetExpText for an expression without a compiled function.
    void ExpValByName(TSVVal1& pv, int idx);
    double ExpNumberByName(int idx);
    bool ExpTextByName(int idx, std::string& text);
    struct TTagEntry {
        std::string key;
        TSVVal1 cell;
    };

    const TTagEntry* TagEntry(int idx) const {
        return idx >= 0 && static_cast<size_t>(idx) < fTagList.size()
                   ? fTagList[static_cast<size_t>(idx)].get()
                   : nullptr;
    }
    // One exchange on a new connection to the login server, with a size cap.
    std::unique_ptr<TMemStream> Exchange(const TMemStream& sr, size_t maxReply);
    // The same under other limits; with pSock, on that kept connection as SendRecv does.
    std::unique_ptr<TMemStream> Exchange(const TMemStream& sr, const TNetLimits& limits,
                                         TSocket* pSock = nullptr,
                                         const std::string& server = std::string());
    // The host DoConnect would use; "" with gLastError set when there is none.
    std::string ResolveHost(const std::string& AServer);
    bool InternalParseTag(TMemStream& mem);
    // Rebuilds the subscription request that the receive thread sends.
    void RebuildSubscription();
    void StopWorkers();
    int DownloadExchange(const TMemStream& req, TMemStream& sr, int64_t& iDate, bool withAuth,
                         std::vector<int32_t>* pAuth);
    bool GetTable(const TMemStream& req, std::vector<std::string>& sl, bool browse);

    friend class TMyLua;
    friend class TWorker;

    std::atomic<bool> fActive{false};
    std::atomic<bool> fLinked{false};
    std::unique_ptr<TMyLua> fLua;
    std::unique_ptr<TMyLua> fRetiredLua;  // closed by ReleaseRetired
    std::unordered_map<std::string, int> fExpDic;
    std::vector<std::unique_ptr<TTagEntry>> fTagList;
    std::unordered_map<std::string, int> fTagDic;
    std::unique_ptr<TMemStream> fsrWriteTag;
    std::unique_ptr<TMemStream> fsrWriteVal;
    std::vector<std::string> fWriteKeys;  // of the queued writes, for the sender's report

    // Guards frecv0 and fSubscribeReq, shared with the receive thread.
    std::mutex fMutex;
    TMemStream frecv0;
    // Bytes of frecv0 whose frame lengths the receive thread has checked.
    size_t fLiveChecked = 0;
    TMemStream fSubscribeReq;
    std::atomic<bool> fResubscribe{false};
    std::unique_ptr<TWorker> fWorker00;
    std::unique_ptr<TRegionWorker> fRegionWorker;
    // The registration connection, until the region thread takes it over.
    TSocket fSock0;
    TMemStream fRegionReply;
};

}  // namespace krv
