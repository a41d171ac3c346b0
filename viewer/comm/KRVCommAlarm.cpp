#include "Globals.h"
#include "KRVComm.h"
#include "Wire.h"

namespace krv {

namespace {

// The reply without its length and magic, cut to its own frame and positioned at 0.
std::unique_ptr<TMemStream> Payload(std::unique_ptr<TMemStream> reply) {
    if (!reply) return nullptr;
    size_t frameLen = 0;
    FrameComplete(*reply, frameLen);
    auto out = std::make_unique<TMemStream>();
    if (frameLen > 8) out->Write(reply->Data() + 8, frameLen - 8);
    out->SetPosition(0);
    return out;
}

}  // namespace

std::unique_ptr<TMemStream> TKRVComm::DoDownloadAlarm(const std::vector<int32_t>& ids) {
    TMemStream req;
    if (!SetCmdHeader(req, cmdAlarmList, "KR00")) return nullptr;
    WriteInt32(req, static_cast<int32_t>(ids.size()));
    for (int32_t id : ids) WriteInt32(req, id);
    FinishFrame(req);
    return Payload(Exchange(req, fNet.maxReply));
}

std::unique_ptr<TMemStream> TKRVComm::DoDownloadAlarmComment(int64_t id) {
    TMemStream req;
    if (!SetCmdHeader(req, cmdAlarmComments, "KR00")) return nullptr;
    WriteInt64(req, id);
    FinishFrame(req);
    return Payload(Exchange(req, fNet.maxReply));
}

void TKRVComm::DoUploadAlarmComment(int64_t id, const TMemStream& mem, int32_t& Aid2,
                                    int64_t& iDt) {
    Aid2 = -1;
    TMemStream req;
    if (!SetCmdHeader(req, cmdAlarmUpload, "KR00")) return;
    WriteInt64(req, id);
    req.Write(mem.Data(), mem.Size());  // the whole payload, wherever its position stands
    WriteInt32(req, gSessionId.load());
    FinishFrame(req);
    auto reply = Exchange(req, fNet.maxReply);
    if (!reply) return;
    size_t frameLen = 0;
    FrameComplete(*reply, frameLen);
    if (frameLen < 24) return;  // too short to carry the id and the time stamp
    reply->SetPosition(12);
    Aid2 = ReadInt32(*reply);
    iDt = ReadInt64(*reply);
}

}  // namespace krv
