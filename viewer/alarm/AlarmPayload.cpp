#include "AlarmPayload.h"

#include "AlarmText.h"
#include "Inflate.h"
#include "Wire.h"

namespace krv {

namespace {

std::unique_ptr<TAlarmRec1> ReadRecord(TMemStream& s) {
    auto r = std::make_unique<TAlarmRec1>();
    r->fID = ReadInt64(s);
    r->fDt1 = static_cast<uint32_t>(ReadInt32(s));
    r->fDt2 = static_cast<uint32_t>(ReadInt32(s));
    r->fLevel = ReadInt32(s);
    r->fStatusCode = ReadInt32(s);
    r->fStatusText = ReadShortText(s);
    r->fRegion = ReadInt32(s);
    for (std::string& t : r->fCap) t = ReadShortText(s);
    for (std::string& t : r->fInfo) t = ReadShortText(s);
    r->fJump = ReadShortText(s);
    r->fpdf = ReadShortText(s);
    r->fiComment = ReadInt32(s);
    return r;
}

}  // namespace

bool DecodeAlarmPayload(TMemStream& s, std::vector<std::unique_ptr<TAlarmRec1>>& out) {
    out.clear();
    if (s.Remaining() < 8) return false;
    ReadInt32(s);  // status word
    const int32_t n = ReadInt32(s);
    std::vector<uint8_t> raw;
    if (!InflateZlib(s.Data() + s.Position(), s.Remaining(), raw)) return false;
    TMemStream records(std::move(raw));
    for (int32_t i = 0; i < n; ++i) {
        auto r = ReadRecord(records);
        if (records.Overrun()) {
            out.clear();
            return false;
        }
        out.push_back(std::move(r));
    }
    return true;
}

}  // namespace krv
