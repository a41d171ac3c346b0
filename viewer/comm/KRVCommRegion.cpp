#include <chrono>
#include <random>

#include "Globals.h"
#include "KRVComm.h"
#include "RegionWorker.h"
#include "Wire.h"
#include "Worker.h"

namespace krv {

namespace {

int32_t NewSessionId() {
    std::mt19937 gen(static_cast<uint32_t>(
        std::chrono::system_clock::now().time_since_epoch().count() ^ std::random_device{}()));
    return std::uniform_int_distribution<int32_t>(0, 2147483646)(gen);
}

}  // namespace

void TKRVComm::RegisterRegion(const std::string& server, bool bDisReg) {
    fbRegion = true;
    fRegionWorker.reset();  // a registration replaces the one before it
    if (!bDisReg && !fRegionIDs.empty()) gSessionId = NewSessionId();

    TMemStream req;
    if (!SetCmdHeader(req, cmdRegion, "KR00")) return;
    WriteInt32(req, gSessionId.load());
    WriteInt32(req, static_cast<int32_t>(fRegionIDs.size()));
    for (int32_t id : fRegionIDs) WriteInt32(req, id);
    FinishFrame(req);

    // The login waits for this reply, holding the lock the user's other viewers wait on: a
    // server that trickles it is not waited for past the reply time-out (the region thread
    // then registers again on its own).
    auto reply = Exchange(req, WithBudget(fNet, fNet.replyTimeoutMs), &fSock0, server);
    std::vector<uint8_t> pending;
    fRegionReply.Clear();
    if (reply) {
        size_t frameLen = 0;
        FrameComplete(*reply, frameLen);
        fRegionReply.Write(reply->Data(), frameLen);
        pending.assign(reply->Data() + frameLen, reply->Data() + reply->Size());
    }
    if (bDisReg) return;
    fRegionWorker =
        std::make_unique<TRegionWorker>(fbAlarm, std::move(fSock0), std::move(req),
                                        std::move(pending), fHost0, fNet, fSilenceMs, fReconnect);
}

}  // namespace krv
