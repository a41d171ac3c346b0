#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MemStream.h"

namespace krv {

// One comment as the server sends it; a photo keeps its encoded bytes.
struct TCommentEntry {
    int32_t faid2 = -1;  // comment number; -1 when unknown
    uint32_t fdt = 0;    // seconds since 1970, local wall clock (low 32 bits of the wire)
    std::string fuser;
    std::string fComment;  // empty for a photo
    bool fbPhoto = false;
    std::vector<uint8_t> fPicture;  // encoded picture of a photo comment
};

// Parses the comment-list payload (status word, count n, n entries) from the stream's
// position. Entries read before a cut or malformed one are kept; false when the payload
// was cut short (a picture size past the end counts as cut). A negative count is none.
bool ParseCommentList(TMemStream& s, std::vector<TCommentEntry>& out);

}  // namespace krv
