#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "MemStream.h"

namespace krv {

// The longest text a text comment can carry (its count byte).
inline constexpr size_t kMaxCommentBytes = 255;

// The memo text without trailing blanks and control characters.
std::string TrimCommentText(std::string_view text);

// Text upload payload: 32-bit 0, count byte, UTF-8 bytes, zero bytes up to a multiple of
// four of the count. False (nothing written) for a text over kMaxCommentBytes bytes.
bool BuildTextComment(std::string_view utf8, TMemStream& out);
// Photo upload payload: 32-bit 1, 32-bit byte count, the encoded picture.
void BuildPhotoComment(const std::vector<uint8_t>& jpeg, TMemStream& out);

struct TPhotoSize {
    int w = 0;
    int h = 0;
    bool operator==(const TPhotoSize&) const = default;
};
// Shrinks a picture so its longer side is at most limit (landscape by width when it is
// wider than tall, else by height); integer arithmetic with truncating division.
TPhotoSize FitLongerSide(TPhotoSize s, int limit);
// Before upload (1280) and in the comment table (200).
inline constexpr int kUploadSide = 1280;
inline constexpr int kDisplaySide = 200;
// Row heights of the comment table.
inline int PhotoRowHeight(int scaledHeight) {
    return scaledHeight + 42;
}
inline int TextRowHeight(int textHeight) {
    return textHeight + 32;
}

}  // namespace krv
