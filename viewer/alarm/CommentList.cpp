/*
 * Parses the comment-list reply: status word and count, then for each entry an id, a time, a photo
 * flag and the user, followed by either picture bytes with a 32-bit length or a short text. Any
 * short read ends in false.
 */
#include "CommentList.h"

#include "AlarmText.h"
#include "Wire.h"

namespace krv {

bool ParseCommentList(TMemStream& s, std::vector<TCommentEntry>& out) {
    out.clear();
    if (s.Remaining() < 8) return false;
    ReadInt32(s);  // status word
    const int32_t n = ReadInt32(s);
    for (int32_t i = 0; i < n; ++i) {
        TCommentEntry c;
        c.faid2 = ReadInt32(s);
        c.fdt = static_cast<uint32_t>(ReadInt64(s));
        c.fbPhoto = ReadInt32(s) != 0;
        c.fuser = ReadShortText(s);
        if (c.fbPhoto) {
            const int32_t size = ReadInt32(s);
            // The length is checked before the bytes are copied straight from the buffer.
            if (s.Overrun() || size < 0 || static_cast<size_t>(size) > s.Remaining()) {
                return false;
            }
            c.fPicture.assign(s.Data() + s.Position(), s.Data() + s.Position() + size);
            s.Skip(static_cast<size_t>(size));
        } else {
            c.fComment = ReadShortText(s);
        }
        if (s.Overrun()) return false;
        out.push_back(std::move(c));
    }
    return true;
}

}  // namespace krv
