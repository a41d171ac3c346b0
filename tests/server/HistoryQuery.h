#pragma once

#include <cstdint>
#include <vector>

#include "RecordedRequest.h"
#include "ServerData.h"

namespace krv::test {

// History of the requested tags inside the window [start, end], one result per
// requested name (unknown tags have no points), times relative to the window start.
std::vector<uint8_t> AnswerHistory(const TRecordedRequest& req, const TServerData& data);

}  // namespace krv::test
