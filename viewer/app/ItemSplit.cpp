/*
 * Walks the text once with one index and makes an item per field between separators: plain fields
 * are taken as substrings, and quoted fields are decoded one character at a time.
 */
#include "ItemSplit.h"

namespace krv {

std::vector<std::string> SplitItems(std::string_view text, char sep) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    size_t i = 0;
    while (true) {
        if (text[i] == '"') {
            std::string item;
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            items.push_back(std::move(item));
            if (i < text.size() && text[i] != sep) {
                // find gives npos when no separator follows, and min turns that into the text's
                // end. For example, "a"b;c with ';' gives a, b and c.
                const size_t end = std::min(text.find(sep, i), text.size());
                items.emplace_back(text.substr(i, end - i));
                i = end;
            }
        } else {
            const size_t end = std::min(text.find(sep, i), text.size());
            items.emplace_back(text.substr(i, end - i));
            i = end;
        }
        if (i >= text.size()) break;
        ++i;  // the separator
        // Without this, a trailing separator would end the loop with no item for the empty field
        // after it, so a;;b gives a, an empty item and b, while a; gives a and an empty item.
        if (i == text.size()) {
            items.emplace_back();
            break;
        }
    }
    return items;
}

}  // namespace krv
