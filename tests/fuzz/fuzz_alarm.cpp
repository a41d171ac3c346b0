// Feeds arbitrary bytes to the alarm-list decoder, the comment-list parser and the
// read-mark reader.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "AlarmPayload.h"
#include "CommentList.h"
#include "ReadMarks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no selector byte to read.
    if (size == 0) return 0;
    // which % 3 picks the reader, and the remaining bytes form the stream.
    const uint8_t which = data[0];
    krv::TMemStream s(std::vector<uint8_t>(data + 1, data + size));
    switch (which % 3) {
        case 0: {
            std::vector<std::unique_ptr<krv::TAlarmRec1>> list;
            if (krv::DecodeAlarmPayload(s, list)) {
                // Each record's GetCS is called only after a successful decode, so the decoded
                // fields are read.
                for (const auto& r : list) (void)r->GetCS();
            }
            break;
        }
        case 1: {
            std::vector<krv::TCommentEntry> comments;
            krv::ParseCommentList(s, comments);
            break;
        }
        default:
            // The read-mark reader takes the stream's bytes as a view.
            krv::ParseReadMarks(s.View());
            break;
    }
    return 0;
}
