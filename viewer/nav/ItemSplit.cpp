/*
 * Reads one item per pass from pos, which always marks an item's start: a quoted item up to its
 * closing quote, any other up to the next separator; each pass returns at the text's end or moves
 * pos past a separator. With ';', 'a;"b""c";' gives a, b"c and a last, empty item.
 */
#include "ItemSplit.h"

namespace krv {

std::vector<std::string> SplitItems(std::string_view text, char sep) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    size_t pos = 0;
    for (;;) {
        if (pos < text.size() && text[pos] == '"') {
            std::string item;
            size_t i = pos + 1;
            for (; i < text.size(); ++i) {
                if (text[i] != '"') {
                    item += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == '"') {
                    item += '"';
                    ++i;
                } else {
                    break;
                }
            }
            items.push_back(std::move(item));
            if (i >= text.size()) return items;  // no closing quote: it took the rest
            pos = i + 1;
            // A closing quote at the very end adds no empty item: '"x"' gives just x.
            if (pos == text.size()) return items;
            // With ';', '"a"b;c' gives a, b and c.
            if (text[pos] != sep) {
                // Text behind the closing quote forms an item of its own.
                const size_t next = text.find(sep, pos);
                items.emplace_back(text.substr(pos, next - pos));
                if (next == std::string_view::npos) return items;
                pos = next;
            }
            pos += 1;  // past the separator
            if (pos == text.size()) {
                items.emplace_back();
                return items;
            }
            continue;
        }
        const size_t next = text.find(sep, pos);
        items.emplace_back(text.substr(pos, next - pos));
        if (next == std::string_view::npos) return items;
        pos = next + 1;
        if (pos == text.size()) {
            items.emplace_back();
            return items;
        }
    }
}

}  // namespace krv
