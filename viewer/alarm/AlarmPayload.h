#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AlarmRec.h"
#include "MemStream.h"

namespace krv {

// The fewest bytes one alarm record takes: fixed fields and nine empty short texts.
inline constexpr size_t kMinAlarmRecordBytes = 8 + 4 * 4 + 1 + 4 + 3 + 5 + 1 + 1 + 4;

// The most alarms one list holds: far more than a plant's history, and a list of them
// stays within about 100 MB.
inline constexpr int32_t kMaxAlarms = 200'000;

// Decodes the alarm-list payload (status word, count N, one zlib stream of N records),
// from the stream's position. False, with no records, when the payload is too short, the
// stream does not inflate within the cap, N is more than the inflated bytes can hold or more than
// kMaxAlarms, or the records run past the inflated bytes; error (when given) then says which. N of
// 0 or less gives no records (the stream must still inflate). Bytes after the N-th record and after
// the zlib stream are ignored. Read marks are not applied here.
bool DecodeAlarmPayload(TMemStream& s, std::vector<std::unique_ptr<TAlarmRec1>>& out,
                        std::string* error = nullptr);

}  // namespace krv
