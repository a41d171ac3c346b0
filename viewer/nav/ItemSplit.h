#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

// Cuts text at every sep, trimming nothing. An empty text gives no items; a separator at
// the very end gives a last, empty item. An item that begins with a double quote runs to
// its closing quote (quotes removed, a doubled quote stands for one, a missing closing
// quote takes the rest); text between that quote and the next separator is an item of
// its own.
std::vector<std::string> SplitItems(std::string_view text, char sep);

}  // namespace krv
