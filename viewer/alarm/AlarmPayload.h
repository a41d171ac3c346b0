#pragma once

#include <memory>
#include <vector>

#include "AlarmRec.h"
#include "MemStream.h"

namespace krv {

// Decodes the alarm-list payload (status word, count N, one zlib stream of N records),
// from the stream's position. False, with no records, when the payload is too short, the
// stream does not inflate within the cap, or the records run past the inflated bytes.
// N of 0 or less gives no records (the stream must still inflate). Bytes after the N-th
// record and after the zlib stream are ignored. Read marks are not applied here.
bool DecodeAlarmPayload(TMemStream& s, std::vector<std::unique_ptr<TAlarmRec1>>& out);

}  // namespace krv
