/*
 * Decodes the first UTF-8 code point of each list item and compares it with a typed code point,
 * cycling from the item after the selection.
 */
#include "ListSearch.h"

namespace krv {

char32_t FirstCodePoint(const std::string& text) {
    if (text.empty()) return 0;
    auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char c = b(0);
    size_t len = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xE  ? 3
                 : (c >> 3) == 0x1E ? 4
                                    : 0;
    if (len == 0 || text.size() < len) return 0;
    if (len == 1) return c;
    // The lead byte keeps 7 - len payload bits. For example, "é" (C3 A9) gives 0x03 << 6 | 0x29 =
    // 0xE9.
    char32_t cp = c & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    return cp;
}

int FindByFirstLetter(const std::vector<std::string>& items, int selected, char32_t typed) {
    int n = static_cast<int>(items.size());
    if (n == 0) return -1;
    int start = selected >= 0 && selected < n ? (selected + 1) % n : 0;
    for (int i = 0; i < n; ++i) {
        int k = (start + i) % n;
        // A typed 0 never matches, so malformed items, which decode to 0, are never found. If the
        // selected item is the only match, it is found again on the last step.
        if (FirstCodePoint(items[k]) == typed && typed != 0) return k;
    }
    return -1;
}

}  // namespace krv
