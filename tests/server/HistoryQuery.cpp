/*
 * Answers a history query from the time-ordered series in data.history. The body carries the start
 * and end times, a count, one length byte per name, a pad, then the padded names; names past the
 * end of the body are left out. Each name then gets its points in [start, end]: a count, one code
 * byte per point, a pad to four, then per point its time offset from start and its value bytes.
 */
#include "HistoryQuery.h"

#include <algorithm>
#include <string>

#include "Frame.h"
#include "ValueCodes.h"

namespace krv::test {

std::vector<uint8_t> AnswerHistory(const TRecordedRequest& req, const TServerData& data) {
    TFrameReader body(req.body);
    const int64_t start = body.I64();
    const int64_t end = body.I64();
    const int32_t count = body.I32();
    // Never trust the count beyond the bytes that carry it.
    const size_t n = count > 0 ? std::min<size_t>(count, body.Remaining()) : 0;
    std::vector<uint8_t> lengths = body.Bytes(n);
    body.SkipPadOf(n);
    std::vector<std::string> names;
    for (uint8_t len : lengths) {
        std::string name = body.Text(len, true);
        // Names stop at the first one running past the body; those before it are still answered.
        if (!body.Ok()) break;
        names.push_back(std::move(name));
    }

    TFrameWriter w = ReplyHeader("KR00", 0);
    // An i32 zero sits between the status and the name count.
    w.I32(0);
    w.I32(static_cast<int32_t>(names.size()));
    w.I64(start);
    for (const std::string& name : names) {
        std::vector<const THistPoint*> inside;
        if (auto series = data.history.find(name); series != data.history.end()) {
            for (const THistPoint& p : series->second) {
                // The window includes both ends; with the series held in time order the points go
                // out ascending.
                if (p.time >= start && p.time <= end) inside.push_back(&p);
            }
        }
        w.I32(static_cast<int32_t>(inside.size()));
        // A point carrying its own nonzero code sends that code and, below, no value bytes;
        // otherwise CodeOf derives the code from the value.
        for (const THistPoint* p : inside) w.U8(p->code != 0 ? p->code : CodeOf(p->value));
        w.PadToFour();
        for (const THistPoint* p : inside) {
            // Offsets are cut to i32: start 1000 and a point at 1250 give 250.
            w.I32(static_cast<int32_t>(p->time - start));
            if (p->code == 0) WriteValue(w, p->value);
        }
    }
    return w.Finish();
}

}  // namespace krv::test
