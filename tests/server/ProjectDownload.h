#pragma once

#include <cstdint>
#include <vector>

#include "RecordedRequest.h"
#include "ServerData.h"

namespace krv::test {

// Login with project download: refused login, unknown project, up to date, or the
// project folder as a ZIP archive made on the fly.
std::vector<uint8_t> AnswerProjectDownload(const TRecordedRequest& req, const TServerData& data);

}  // namespace krv::test
