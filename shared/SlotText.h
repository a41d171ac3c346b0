#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace krv {

// Stores a UTF-8 text as zero-terminated UTF-16 in a field of `units` code units. At most
// units - 1 units are kept, cut before the first code point that does not fit whole (a
// surrogate pair is never split); the rest of the field is zeroed. Bytes that are not
// UTF-8 become U+FFFD.
void PutSlotText(char16_t* field, size_t units, std::string_view utf8);

// The units before the first zero (the whole field when it holds none), as UTF-8; an
// unpaired surrogate becomes U+FFFD.
std::string GetSlotText(const char16_t* field, size_t units);

template <size_t N>
void PutSlotText(char16_t (&field)[N], std::string_view utf8) {
    PutSlotText(field, N, utf8);
}

template <size_t N>
std::string GetSlotText(const char16_t (&field)[N]) {
    return GetSlotText(field, N);
}

}  // namespace krv
