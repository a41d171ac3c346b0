/*
 * Encodes string tables into reply frames, for the trend catalogue and for the table query, which
 * answers a failed FindLogin with a refusal frame instead.
 */
#include "TableQuery.h"

#include <algorithm>
#include <string_view>

#include "Frame.h"
#include "Login.h"

namespace krv::test {

std::vector<uint8_t> EncodeTable(const TTable& table) {
    size_t columns = 0;
    // The column count is the widest row: rows of 2 and 3 cells give 3 columns, and the short row
    // sends an empty third cell.
    for (const auto& row : table) columns = std::max(columns, row.size());
    auto cell = [](const std::vector<std::string>& row, size_t c) {
        // Cutting to 255 keeps every length within the single byte that carries it.
        return c < row.size() ? std::string_view(row[c]).substr(0, 255) : std::string_view();
    };

    TFrameWriter w = ReplyHeader("KR00", 0);
    w.I32(static_cast<int32_t>(table.size()));
    w.I32(static_cast<int32_t>(columns));
    for (const auto& row : table) {
        for (size_t c = 0; c < columns; ++c) w.U8(static_cast<uint8_t>(cell(row, c).size()));
    }
    for (const auto& row : table) {
        for (size_t c = 0; c < columns; ++c) w.PaddedText(cell(row, c));
    }
    return w.Finish();
}

std::vector<uint8_t> AnswerTrendCatalogue(const TServerData& data) {
    return EncodeTable(data.trendCatalogue);
}

std::vector<uint8_t> AnswerTableQuery(const TRecordedRequest& req, const TServerData& data) {
    if (!FindLogin(data, req)) {
        TFrameWriter w = ReplyHeader("KR00", 0);
        w.I32(-99);
        w.I32(-1);
        return w.Finish();
    }
    return EncodeTable(data.browseTable);
}

}  // namespace krv::test
