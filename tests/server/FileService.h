#pragma once

#include <cstdint>
#include <vector>

#include "RecordedRequest.h"
#include "ServerData.h"

namespace krv::test {

// One file below the files root, with its time stamp.
std::vector<uint8_t> AnswerFileDownload(const TRecordedRequest& req, const TServerData& data);

// A folder below the files root: its sub-folder names and its files with content.
std::vector<uint8_t> AnswerFolderListing(const TRecordedRequest& req, const TServerData& data);

}  // namespace krv::test
