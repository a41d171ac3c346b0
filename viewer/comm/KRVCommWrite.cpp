#include <cmath>

#include "DebugLog.h"
#include "Globals.h"
#include "KRVComm.h"
#include "Wire.h"
#include "WriteSender.h"

namespace krv {

bool TKRVComm::AddWrite(const std::string& tag, const TSVVal1& pv) {
    // The descriptors hold one byte per length: longer texts cannot be expressed.
    if (tag.size() > 255) {
        DebugLog("write refused: key of %zu bytes", tag.size());
        return false;
    }
    if (pv.fTy == tySTRING && pv.fstr.size() > kCodeMaxText) {
        DebugLog("write refused: text value of %zu bytes", pv.fstr.size());
        return false;
    }
    if (pv.fTy == tyInt && !(std::isfinite(pv.fdbl) && std::fabs(pv.fdbl) < 9.2e18)) {
        DebugLog("write refused: integer cell holds %g", pv.fdbl);
        return false;
    }
    if (!fsrWriteTag) {
        fsrWriteTag = std::make_unique<TMemStream>();
        fsrWriteVal = std::make_unique<TMemStream>();
    }
    WriteByte(*fsrWriteTag, static_cast<uint8_t>(WriteStr(*fsrWriteVal, tag, false)));
    int code = kCodeNull;
    switch (pv.fTy) {
        case tySTRING:
            code = WriteStr(*fsrWriteVal, pv.fstr, false);
            break;
        case tyDouble:
            code = WriteDouble(*fsrWriteVal, pv.fdbl);
            break;
        case tyInt: {
            // Low 32 bits of the number truncated toward zero.
            const auto whole = static_cast<int64_t>(std::trunc(pv.fdbl));
            code = WriteInt32(*fsrWriteVal, static_cast<int32_t>(static_cast<uint32_t>(whole)));
            break;
        }
        case tyNone:
        case tyNULL:
            break;
    }
    WriteByte(*fsrWriteTag, static_cast<uint8_t>(code));
    fWriteKeys.push_back(tag);
    return true;
}

bool TKRVComm::ExecWrite() {
    if (!fsrWriteTag) return false;
    TMemStream req;
    const bool built = SetCmdHeader(req, cmdWrite, "KR00");
    if (built) {
        WriteInt32(req, static_cast<int32_t>(fsrWriteTag->Size() / 2));
        req.Write(fsrWriteTag->Data(), fsrWriteTag->Size());
        WritePadToAlign(req);
        req.Write(fsrWriteVal->Data(), fsrWriteVal->Size());
        FinishFrame(req);
    }
    std::string targets;
    for (const std::string& k : fWriteKeys) targets += (targets.empty() ? "" : ", ") + k;
    fsrWriteTag->Clear();
    fsrWriteVal->Clear();
    fWriteKeys.clear();
    if (!built) return false;
    // The reply is not looked at: the written value comes back with the next live frame. So
    // nobody waits for it; the sender tells how the write ended.
    TWriteSender* sender = ProcessWriteSender();
    if (sender == nullptr) {
        DebugLog("write to %s dropped: no write sender", targets.c_str());
        return false;
    }
    return sender->Post(std::vector<uint8_t>(req.Data(), req.Data() + req.Size()),
                        std::move(targets), gServer.Get());
}

}  // namespace krv
