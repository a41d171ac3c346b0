#pragma once

#include <string>
#include <string_view>

namespace krv {

// A cell text without its trailing blanks and control characters.
std::string TrimTagText(std::string_view text);
// A trimmed cell text that names a tag: it starts with "[!".
bool IsTagText(std::string_view trimmed);
// The key under which tag texts equal but for letter case are one tag.
std::string TagKey(std::string_view trimmed);

}  // namespace krv
