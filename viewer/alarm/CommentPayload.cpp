#include "CommentPayload.h"

#include "Wire.h"

namespace krv {

std::string TrimCommentText(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && static_cast<uint8_t>(text[n - 1]) <= 0x20) --n;
    return std::string(text.substr(0, n));
}

bool BuildTextComment(std::string_view utf8, TMemStream& out) {
    if (utf8.size() > kMaxCommentBytes) return false;
    WriteInt32(out, 0);
    WriteStr(out, utf8, true);
    return true;
}

void BuildPhotoComment(const std::vector<uint8_t>& jpeg, TMemStream& out) {
    WriteInt32(out, 1);
    const size_t at = out.Size();
    WriteInt32(out, 0);
    out.Write(jpeg.data(), jpeg.size());
    out.PutInt32At(at, static_cast<int32_t>(out.Size() - at - 4));
}

TPhotoSize FitLongerSide(TPhotoSize s, int limit) {
    const int64_t w = s.w, h = s.h;
    if (h < w && w > limit) return {limit, static_cast<int>(h * limit / w)};
    if (h > limit) return {static_cast<int>(w * limit / h), limit};
    return s;
}

}  // namespace krv
