/*
 * Routes each recorded request, by its command code, to the handler that answers it from the
 * server data. Tag writes are the only command whose effect leaves through the writes vector as
 * well as the answer. Every command without a case here gets a plain status 0 frame, kCmdRegion
 * and kCmdSubscribe among them.
 */
#include "BuiltinCommands.h"

#include <iterator>

#include "AlarmExchange.h"
#include "CommandCodes.h"
#include "FileService.h"
#include "Frame.h"
#include "HistoryQuery.h"
#include "ProjectDownload.h"
#include "TableQuery.h"
#include "WriteRequest.h"

namespace krv::test {

std::vector<uint8_t> AnswerBuiltin(const TRecordedRequest& req, TServerData& data,
                                   std::vector<TWrite>& writes) {
    switch (req.command) {
        case kCmdProject:
            return AnswerProjectDownload(req, data);
        case kCmdFile:
            return AnswerFileDownload(req, data);
        case kCmdFolder:
            return AnswerFolderListing(req, data);
        case kCmdHistory:
        // The plain and raw history commands share one handler.
        case kCmdHistoryRaw:
            return AnswerHistory(req, data);
        case kCmdTrendCatalogue:
            return AnswerTrendCatalogue(data);
        case kCmdTable:
            return AnswerTableQuery(req, data);
        case kCmdAlarmList:
            return AnswerAlarmList(req, data);
        case kCmdAlarmComments:
            return AnswerAlarmComments(req, data);
        case kCmdAlarmUpload:
            return AnswerAlarmUpload(req, data);
        case kCmdWrite: {
            // Decoded writes are moved onto the end, so writes from several requests accumulate in
            // arrival order. The answer is status 0 whatever the body held.
            std::vector<TWrite> decoded = DecodeWrites(req.body);
            writes.insert(writes.end(), std::make_move_iterator(decoded.begin()),
                          std::make_move_iterator(decoded.end()));
            return StatusFrame("KR00", 0);
        }
        default:
            return StatusFrame("KR00", 0);
    }
}

}  // namespace krv::test
