/*
 * Test helpers that write TAlarmRec1 records in the alarm list's wire form and wrap them as a
 * server reply. PutRecord writes the fields in a fixed order, with texts as a length byte plus
 * their bytes. AlarmPayload deflates those record bytes with zlib behind a status word and a
 * count, then rewinds the stream for the decoder. Alarm fills a record with fixed captions and
 * infos, so a test sets only what it checks.
 */
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AlarmRec.h"
#include "MemStream.h"
#include "Wire.h"

namespace krv {

// Builds alarm payloads the way a server sends them.
inline void PutShort(TMemStream& s, const std::string& t) {
    WriteByte(s, static_cast<uint8_t>(t.size()));
    s.Write(t);
}

inline void PutRecord(TMemStream& s, const TAlarmRec1& r) {
    // With empty texts, three captions and five infos, a record takes 8 + 4×4 + 1 + 4 + 3 + 5 + 1
    // + 1 + 4 = 43 bytes; Alarm(9, 10, 0, 1, "S") takes 82.
    WriteInt64(s, r.fID);
    // Times go out as their 32-bit pattern, so a value such as 4000000000 above INT32_MAX still
    // round-trips.
    WriteInt32(s, static_cast<int32_t>(r.fDt1));
    WriteInt32(s, static_cast<int32_t>(r.fDt2));
    WriteInt32(s, r.fLevel);
    WriteInt32(s, r.fStatusCode);
    PutShort(s, r.fStatusText);
    WriteInt32(s, r.fRegion);
    for (const auto& t : r.fCap) PutShort(s, t);
    for (const auto& t : r.fInfo) PutShort(s, t);
    PutShort(s, r.fJump);
    PutShort(s, r.fpdf);
    WriteInt32(s, r.fiComment);
}

inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(raw.size());
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, raw.data(), raw.size(), Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

// Status word, n, then the zlib stream of the raw record bytes.
inline TMemStream AlarmPayload(int32_t n, const std::vector<uint8_t>& raw) {
    TMemStream s;
    WriteInt32(s, 0);
    WriteInt32(s, n);
    const auto z = Deflate(raw);
    s.Write(z.data(), z.size());
    s.SetPosition(0);
    return s;
}

inline TMemStream AlarmPayload(const std::vector<TAlarmRec1>& recs) {
    TMemStream raw;
    for (const auto& r : recs) PutRecord(raw, r);
    return AlarmPayload(static_cast<int32_t>(recs.size()), raw.Bytes());
}

inline TAlarmRec1 Alarm(int64_t id, uint32_t dt1, uint32_t dt2, int32_t level,
                        const std::string& status, const std::string& cap1 = "Cap",
                        int32_t comments = 0) {
    TAlarmRec1 r;
    r.fID = id;
    r.fDt1 = dt1;
    r.fDt2 = dt2;
    r.fLevel = level;
    r.fStatusText = status;
    r.fCap = {cap1, "Cap2 " + std::to_string(id), "Cap3"};
    r.fInfo = {"Info1", "Info2", "Info3", "Info4", "Info5"};
    r.fiComment = comments;
    return r;
}

}  // namespace krv
