/*
 * Answers the three alarm commands of the test server from TServerData: a region-filtered alarm
 * list, the comments of one alarm, and the upload of a text or photo comment. The list is sent as
 * a record count followed by one zlib-compressed block of records. Every answer starts with a
 * "KR00" reply header carrying a status. The upload is the only answer that changes the data; it
 * numbers each new comment one past the highest comment id across all alarms.
 */
#include "AlarmExchange.h"

#include <zlib.h>

#include <algorithm>
#include <set>

#include "Frame.h"
#include "Stamps.h"

namespace krv::test {

namespace {

// Captions and infos are written without their counts, so the reader must know how many each alarm
// carries. Comments themselves are left out and only their number is sent; they travel by the
// comments command.
void WriteRecord(TFrameWriter& w, const TAlarm& a) {
    w.I64(a.id);
    w.I32(static_cast<int32_t>(a.occurred));
    w.I32(static_cast<int32_t>(a.recovered));
    w.I32(a.level);
    w.I32(a.statusCode);
    w.ShortText(a.statusText);
    w.I32(a.region);
    for (const std::string& c : a.captions) w.ShortText(c);
    for (const std::string& i : a.infos) w.ShortText(i);
    w.ShortText(a.jump);
    w.ShortText(a.document);
    w.I32(static_cast<int32_t>(a.comments.size()));
}

// compressBound sizes the buffer for the worst case, and the vector is then shrunk to what zlib
// used. On a zlib failure the result is empty, so the list carries its count with no records.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(raw.size());
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, raw.data(), raw.size(), Z_DEFAULT_COMPRESSION) != Z_OK) {
        return {};
    }
    out.resize(size);
    return out;
}

TAlarm* FindAlarm(TServerData& data, int64_t id) {
    auto it = std::ranges::find(data.alarms, id, &TAlarm::id);
    return it == data.alarms.end() ? nullptr : &*it;
}

// Ids are unique over all alarms, not per alarm. With no comments anywhere, the first id is 1.
int32_t NextCommentId(const TServerData& data) {
    int32_t last = 0;
    for (const TAlarm& a : data.alarms) {
        for (const TAlarmComment& c : a.comments) last = std::max(last, c.id);
    }
    return last + 1;
}

}  // namespace

std::vector<uint8_t> AnswerAlarmList(const TRecordedRequest& req, const TServerData& data) {
    TFrameReader body(req.body);
    const int32_t count = body.I32();
    std::set<int32_t> regions;
    // The loop stops once fewer than four bytes remain, so a count larger than the body cannot
    // read past it. Duplicate regions collapse in the set.
    for (int32_t i = 0; i < count && body.Remaining() >= 4; ++i) regions.insert(body.I32());

    TFrameWriter records;
    // n counts only the records actually written, so the count in the reply matches the compressed
    // block.
    int32_t n = 0;
    for (const TAlarm& a : data.alarms) {
        if (!regions.contains(a.region)) continue;
        WriteRecord(records, a);
        ++n;
    }
    TFrameWriter w = ReplyHeader("KR00", 0);
    w.I32(n);
    w.Bytes(Compress(records.Take()));
    return w.Finish();
}

std::vector<uint8_t> AnswerAlarmComments(const TRecordedRequest& req, const TServerData& data) {
    TFrameReader body(req.body);
    const int64_t id = body.I64();
    auto alarm = std::ranges::find(data.alarms, id, &TAlarm::id);
    // Ok() is false when the body was too short for the id, and such a request is answered with
    // zero comments.
    const bool known = body.Ok() && alarm != data.alarms.end();

    TFrameWriter w = ReplyHeader("KR00", 0);
    w.I32(known ? static_cast<int32_t>(alarm->comments.size()) : 0);
    if (known) {
        for (const TAlarmComment& c : alarm->comments) {
            w.I32(c.id);
            w.I64(c.time);
            // Each comment carries a photo flag and then either a sized photo or a text. A comment
            // holding both sends only its photo.
            const bool photo = !c.photo.empty();
            w.I32(photo ? 1 : 0);
            w.ShortText(c.user);
            if (photo) {
                w.I32(static_cast<int32_t>(c.photo.size()));
                w.Bytes(c.photo);
            } else {
                w.ShortText(c.text);
            }
        }
    }
    return w.Finish();
}

std::vector<uint8_t> AnswerAlarmUpload(const TRecordedRequest& req, TServerData& data) {
    TFrameReader body(req.body);
    const int64_t id = body.I64();
    TAlarmComment comment;
    comment.user = req.user;
    // Flag 0 means a text follows, and any other value a photo whose size comes next. A negative
    // size leaves the photo empty, so the comment is later listed as an empty text.
    if (body.I32() == 0) {
        comment.text = body.CountedText();
    } else {
        const int32_t size = body.I32();
        if (size >= 0) comment.photo = body.Bytes(static_cast<size_t>(size));
    }
    // The session id is read only so that Ok() also fails when the body ends before it.
    body.I32();  // session id of the uploading viewer

    TAlarm* alarm = body.Ok() ? FindAlarm(data, id) : nullptr;
    if (!alarm) {
        TFrameWriter w = ReplyHeader("KR00", 3);
        w.I32(-1);
        w.I64(0);
        return w.Finish();
    }
    comment.id = NextCommentId(data);
    // A nonzero data.now pins the time stamp so that tests see a fixed value.
    comment.time = data.now != 0 ? data.now : LocalWallClockNow();
    TFrameWriter w = ReplyHeader("KR00", 0);
    // The id and time are written before the comment is moved into the alarm.
    w.I32(comment.id);
    w.I64(comment.time);
    alarm->comments.push_back(std::move(comment));
    return w.Finish();
}

}  // namespace krv::test
