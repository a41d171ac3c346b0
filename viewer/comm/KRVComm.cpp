/*
 * Opens connections, frames requests and keeps the tag registry of the monitoring-server client. A
 * request is built by SetCmdHeader and its body, then FinishFrame patches its length. It goes out
 * through Exchange, which runs SendRecv under its own limits, and SendRecv opens a connection
 * through DoConnect and ResolveHost unless a kept socket is passed. Tags map through fTagDic to
 * dense indices into fTagList, and Clear sets the Lua state aside for ReleaseRetired.
 */
#include "KRVComm.h"

#include "DebugLog.h"
#include "Globals.h"
#include "MyLua.h"
#include "RegionWorker.h"
#include "RegistryConfig.h"
#include "Wire.h"
#include "Worker.h"

namespace krv {

TKRVComm::TKRVComm() = default;

// Workers go first so no thread still runs while tags and the Lua state are torn down;
// ReleaseRetired then closes the state Clear has just set aside.
TKRVComm::~TKRVComm() {
    StopWorkers();
    Clear();
    ReleaseRetired();
}

void TKRVComm::ReleaseRetired() {
    fRetiredLua.reset();
}

void TKRVComm::StopWorkers() {
    fWorker00.reset();
    fRegionWorker.reset();
    fLinked = false;
}

std::string TKRVComm::ResolveHost(const std::string& AServer) {
    std::string host = AServer;
    if (host.empty()) host = gServer.Get();
    if (host.empty()) host = ReadRegistryItem(riServer);
    if (host.empty()) {
        gLastError.Set("Manager で設定して下さい");
        return {};
    }
    fHost0 = host;
    return host;
}

TSocket TKRVComm::DoConnect(const std::string& AServer) {
    gLastError.Clear();
    const std::string host = ResolveHost(AServer);
    if (host.empty()) return {};
    return ConnectHost(host, fNet);
}

std::unique_ptr<TMemStream> TKRVComm::SendRecv(const TMemStream& sr, TSocket* pSock,
                                               const std::string& server) {
    TSocket conn;
    if (pSock && pSock->Valid()) {
        conn = std::move(*pSock);  // a failure below leaves the reference empty
    } else {
        conn = DoConnect(server);
        if (!conn.Valid()) return nullptr;
    }
    if (!SendAll(conn, sr.Data(), sr.Size(), fNet)) return nullptr;
    auto reply = RecvReply(conn, fNet);
    if (!reply) return nullptr;
    // Only a completed exchange hands the connection back; without pSock it closes when conn
    // leaves scope.
    if (pSock) *pSock = std::move(conn);
    return reply;
}

std::unique_ptr<TMemStream> TKRVComm::Exchange(const TMemStream& sr, size_t maxReply) {
    TNetLimits limits = fNet;
    limits.maxReply = maxReply;
    return Exchange(sr, limits);
}

std::unique_ptr<TMemStream> TKRVComm::Exchange(const TMemStream& sr, const TNetLimits& limits,
                                               TSocket* pSock, const std::string& server) {
    // SendRecv and DoConnect read fNet, so the limits are swapped in for this one exchange and the
    // client's own restored after it.
    const TNetLimits saved = fNet;
    fNet = limits;
    auto reply = SendRecv(sr, pSock, server);
    fNet = saved;
    return reply;
}

bool TKRVComm::SetCmdHeader(TMemStream& mem, int32_t iCmd, const char* sVer) {
    // The texts are read once so the count bytes and the text bytes match even if the login
    // changes them meanwhile; a 256-byte text fails before anything reaches mem.
    const std::string texts[4] = {gCustomer.Get(), gProject.Get(), gUser.Get(), gPassword.Get()};
    for (const auto& t : texts) {
        if (t.size() > 255) {
            DebugLog("request 0x%x refused: a login text of %zu bytes", iCmd, t.size());
            gLastError.Set("login value longer than 255 bytes");
            return false;
        }
    }
    WriteInt32(mem, 0);
    mem.Write(sVer, 4);
    WriteInt32(mem, iCmd);
    for (const auto& t : texts) WriteByte(mem, static_cast<uint8_t>(t.size()));
    for (const auto& t : texts) WriteStr(mem, t, false);
    return true;
}

void TKRVComm::FinishFrame(TMemStream& mem) {
    mem.PutInt32At(0, static_cast<int32_t>(mem.Size()));
}

int TKRVComm::DoRegTag(const std::string& tag) {
    if (auto it = fTagDic.find(tag); it != fTagDic.end()) return it->second;
    // Indices are dense in registration order: "[!A]", "[!B]", "[!A]" give 0, 1, 0. Entries sit
    // behind unique_ptr so a cell's address from TagCell survives the vector growing.
    const int idx = static_cast<int>(fTagList.size());
    fTagList.push_back(std::make_unique<TTagEntry>(TTagEntry{tag, {}}));
    fTagDic.emplace(tag, idx);
    // A running receive thread must re-subscribe with every tag.
    if (fActive) RebuildSubscription();
    return idx;
}

bool TKRVComm::GetTagVal(TSVVal1& pv, int idx) const {
    if (idx < 0 || static_cast<size_t>(idx) >= fTagList.size()) return false;
    pv.Assign(fTagList[static_cast<size_t>(idx)]->cell);
    return true;
}

void TKRVComm::Clear() {
    // Expression indices come from fExpDic's size, so after Clear they restart at 0, as tag
    // indices do.
    fExpDic.clear();
    // Closing a large state takes a while: it waits for ReleaseRetired, after the next
    // screen is shown. An older one still waiting goes now.
    if (fLua) fRetiredLua = std::move(fLua);
    fTagDic.clear();
    fTagList.clear();
}

}  // namespace krv
