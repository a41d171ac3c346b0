/*
 * Decodes the alarm-list reply. After the status word and count, the rest of the stream is
 * inflated and read record by record in wire order. Both size caps are checked before any record
 * is allocated, and every failure clears the output, so a caller never sees a partial list.
 */
#include "AlarmPayload.h"

#include "AlarmText.h"
#include "Inflate.h"
#include "Wire.h"

namespace krv {

namespace {

// Fields come in wire order. A short read is not checked here; the caller sees it through the
// stream's overrun flag after the whole record. fiReaded is not on the wire and stays 0.
void ReadRecord(TMemStream& s, TAlarmRec1& r) {
    r.fID = ReadInt64(s);
    r.fDt1 = static_cast<uint32_t>(ReadInt32(s));
    r.fDt2 = static_cast<uint32_t>(ReadInt32(s));
    r.fLevel = ReadInt32(s);
    r.fStatusCode = ReadInt32(s);
    r.fStatusText = ReadShortText(s);
    r.fRegion = ReadInt32(s);
    for (std::string& t : r.fCap) t = ReadShortText(s);
    for (std::string& t : r.fInfo) t = ReadShortText(s);
    r.fJump = ReadShortText(s);
    r.fpdf = ReadShortText(s);
    r.fiComment = ReadInt32(s);
}

bool Fail(std::vector<std::unique_ptr<TAlarmRec1>>& out, std::string* error, std::string text) {
    out.clear();
    if (error) *error = std::move(text);
    return false;
}

}  // namespace

bool DecodeAlarmPayload(TMemStream& s, std::vector<std::unique_ptr<TAlarmRec1>>& out,
                        std::string* error) {
    out.clear();
    if (error) error->clear();
    if (s.Remaining() < 8) return Fail(out, error, "The alarm list reply is too short");
    ReadInt32(s);  // status word
    const int32_t n = ReadInt32(s);
    std::vector<uint8_t> raw;
    if (!InflateZlib(s.Data() + s.Position(), s.Remaining(), raw)) {
        return Fail(out, error, "The alarm list does not inflate");
    }
    // The count is the server's word: nothing is allocated for records that the inflated
    // bytes cannot hold.
    if (n > 0 && static_cast<size_t>(n) > raw.size() / kMinAlarmRecordBytes) {
        return Fail(out, error,
                    "The alarm list declares " + std::to_string(n) + " alarms in " +
                        std::to_string(raw.size()) + " bytes");
    }
    if (n > kMaxAlarms) {
        return Fail(out, error,
                    "The alarm list holds " + std::to_string(n) + " alarms, more than the " +
                        std::to_string(kMaxAlarms) + " a list can show");
    }
    TMemStream records(std::move(raw));
    if (n > 0) out.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        auto r = std::make_unique<TAlarmRec1>();
        ReadRecord(records, *r);
        // The record read short is freed with r rather than kept.
        if (records.Overrun()) {
            return Fail(out, error,
                        "The alarm list is cut short at alarm " + std::to_string(i + 1) + " of " +
                            std::to_string(n));
        }
        out.push_back(std::move(r));
    }
    return true;
}

}  // namespace krv
