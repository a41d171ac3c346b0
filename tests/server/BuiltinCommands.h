#pragma once

#include <cstdint>
#include <vector>

#include "RecordedRequest.h"
#include "ServerData.h"

namespace krv::test {

// Answers a request from the server data. Tag writes are appended to writes.
// Commands without built-in handling get a status frame with status 0.
std::vector<uint8_t> AnswerBuiltin(const TRecordedRequest& req, TServerData& data,
                                   std::vector<TWrite>& writes);

}  // namespace krv::test
