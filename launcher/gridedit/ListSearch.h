#pragma once

#include <string>
#include <vector>

namespace krv {

// First-letter search of a drop-down list: the items are visited cyclically from the one
// after the selected item (from the first when none is selected, selected < 0), and the first
// item whose first character is exactly the typed one (letter case counts) is found. -1 when
// no item matches. Items are UTF-8; the typed character is a code point.
int FindByFirstLetter(const std::vector<std::string>& items, int selected, char32_t typed);

// The first code point of a UTF-8 text, 0 for an empty or malformed text.
char32_t FirstCodePoint(const std::string& text);

}  // namespace krv
