#pragma once

#include <cstdint>
#include <vector>

#include "RecordedRequest.h"
#include "ServerData.h"

namespace krv::test {

// The alarms of the requested regions, as zlib-compressed records.
std::vector<uint8_t> AnswerAlarmList(const TRecordedRequest& req, const TServerData& data);

// The comments of one alarm (none for an unknown alarm).
std::vector<uint8_t> AnswerAlarmComments(const TRecordedRequest& req, const TServerData& data);

// Stores an uploaded text or photo comment with the alarm and answers its new
// number and time stamp. An unknown alarm gets status 3 and number -1.
std::vector<uint8_t> AnswerAlarmUpload(const TRecordedRequest& req, TServerData& data);

}  // namespace krv::test
