#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

// The one rule by which the viewer cuts texts at a separator (";" and tab in document
// commands, tab and "/" in the menu): nothing is trimmed; an empty text gives no items;
// a separator at the very end gives a last, empty item; an item that begins with a
// double quote runs to its closing quote (quotes removed, a doubled quote stands for one,
// no closing quote takes the rest), and text between that quote and the next separator
// is an item of its own.
std::vector<std::string> SplitItems(std::string_view text, char sep);

}  // namespace krv
