#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace krv {

// Reads a signed integer at the start of text: leading blanks, an optional sign, then
// decimal digits, or hexadecimal ones after "$" or "0x". Reading stops at the first
// character that does not belong to the number (or would overflow it) and keeps what was
// read, so a text without leading digits gives 0.
int32_t ReadIntPrefix(std::string_view text);

// The whole text as such an integer; nullopt when anything else remains or it overflows.
std::optional<int32_t> ReadWholeInt(std::string_view text);

}  // namespace krv
