#pragma once

#include <cstdint>
#include <vector>

#include "RecordedRequest.h"
#include "ServerData.h"

namespace krv::test {

// A table reply: rows and columns, every cell's byte count, then the padded texts.
// Short rows are filled with empty cells; cells are cut to 255 bytes.
std::vector<uint8_t> EncodeTable(const TTable& table);

std::vector<uint8_t> AnswerTrendCatalogue(const TServerData& data);

// The table query checks its own credentials: rows -99 and columns -1 refuse it.
std::vector<uint8_t> AnswerTableQuery(const TRecordedRequest& req, const TServerData& data);

}  // namespace krv::test
