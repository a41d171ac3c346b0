#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "MemStream.h"

namespace krv {

// The bytes as UTF-8, each malformed sequence (its longest valid-looking prefix, at least
// one byte) replaced by U+FFFD, so a bad byte in an alarm text never drops the payload.
std::string SanitizeUtf8(std::string_view bytes);

// A short text of the alarm payloads: one count byte, then that many bytes, no pad.
// A text cut by the end of the stream yields "" and marks the stream overrun.
std::string ReadShortText(TMemStream& s);

// Sum of the text's UTF-16 code units in 32 bits with wrap-around, taken as signed.
int32_t Utf16UnitSum(std::string_view utf8);

}  // namespace krv
