/*
 * Reads an integer from text: blanks, an optional sign, then decimal digits or hexadecimal after
 * "$" or "0x". ReadIntPrefix takes whatever value the leading part gives, 0 when there are no
 * digits; ReadWholeInt needs digits that run to the end of the text.
 */
#include "IntText.h"

namespace krv {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct TScan {
    int32_t value = 0;
    bool digits = false;
    size_t end = 0;  // first character not taken
};

TScan Scan(std::string_view t) {
    TScan r;
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool negative = false;
    // The sign comes before the hex prefix, so "-$10" reads -16.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    bool hex = false;
    if (i < t.size() && t[i] == '$') {
        hex = true, ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        hex = true, i += 2;
    }
    if (hex) {
        // Up to 32 bits; "$FFFFFFFF" is -1 like any 32-bit pattern.
        uint32_t u = 0;
        int n = 0;
        // At most 8 hex digits are taken: a ninth stops the scan, and ReadWholeInt then fails
        // because the text goes on.
        while (i < t.size() && HexDigit(t[i]) >= 0 && n < 8) {
            u = (u << 4) | static_cast<uint32_t>(HexDigit(t[i++]));
            ++n;
        }
        r.digits = n > 0;
        const auto v = static_cast<int32_t>(u);
        r.value = negative ? static_cast<int32_t>(0u - u) : v;
    } else {
        int64_t v = 0;
        // The negative limit lets "-2147483648" be read; a digit that would pass the limit ends
        // the scan, so "2147483648" takes only "214748364".
        const int64_t limit = negative ? 2147483648LL : 2147483647LL;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            const int64_t next = v * 10 + (t[i] - '0');
            if (next > limit) break;
            v = next;
            ++i;
            r.digits = true;
        }
        r.value = static_cast<int32_t>(negative ? -v : v);
    }
    r.end = i;
    return r;
}

}  // namespace

int32_t ReadIntPrefix(std::string_view text) {
    return Scan(text).value;
}

std::optional<int32_t> ReadWholeInt(std::string_view text) {
    const TScan s = Scan(text);
    // Trailing text fails, blanks included: " 12" reads 12, "12 " gives nothing.
    if (!s.digits || s.end != text.size()) return std::nullopt;
    return s.value;
}

}  // namespace krv
