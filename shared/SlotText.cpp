/*
 * Converts between UTF-8 strings and the fixed zero-terminated UTF-16 fields of the shared slots,
 * using the UTF-8 helpers to decode and encode code points.
 */
#include "SlotText.h"

#include <cstdint>
#include <cstring>

#include "Utf8.h"

namespace krv {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i], moving i on; malformed bytes give U+FFFD one by one.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    char32_t cp;
    const size_t n = Utf8Sequence(text, i, cp);
    if (n == 0) {
        ++i;
        return kReplacement;
    }
    i += n;
    return cp;
}

}  // namespace

void PutSlotText(char16_t* field, size_t units, std::string_view utf8) {
    if (units == 0) return;
    size_t n = 0;
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        // Code points from 0x10000 up take a surrogate pair, and the last unit stays for the
        // terminator, so a 128-unit field with 126 units used drops a code point that needs two.
        const size_t need = cp >= 0x10000 ? 2 : 1;
        if (n + need > units - 1) break;
        if (need == 2) {
            field[n++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            field[n++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            field[n++] = static_cast<char16_t>(cp);
        }
    }
    // Zeroing from n also writes the terminator and clears whatever a longer earlier text left.
    std::memset(field + n, 0, (units - n) * sizeof(char16_t));
}

std::string GetSlotText(const char16_t* field, size_t units) {
    std::string out;
    for (size_t i = 0; i < units && field[i] != 0; ++i) {
        const char16_t u = field[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && field[i + 1] >= 0xDC00 &&
            field[i + 1] <= 0xDFFF) {
            // Example: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (field[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

}  // namespace krv
