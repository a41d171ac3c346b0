/*
 * Trims cell texts, tells tag texts from others and keys them by folded case.
 */
#include "TagText.h"

#include "Utf8.h"

namespace krv {

std::string TrimTagText(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 0x20) --n;
    return std::string(text.substr(0, n));
}

bool IsTagText(std::string_view trimmed) {
    return trimmed.substr(0, 2) == "[!";
}

std::string TagKey(std::string_view trimmed) {
    return FoldCase(trimmed);
}

}  // namespace krv
