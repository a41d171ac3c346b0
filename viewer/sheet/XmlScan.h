#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace krv {

// Reading XML markup byte by byte, for passes over large parts that build no tree.

bool IsXmlSpace(char c);
// The value of an attribute of a start tag (the text between "<" and ">", the element's name
// first), as it is written; none when absent or the tag breaks before it. valueAt gets the
// value's offset in the tag.
std::optional<std::string_view> Attribute(std::string_view tag, std::string_view name,
                                          size_t* valueAt = nullptr);
// A value as the parser gives it: the five named entities and character references
// resolved (a reference it cannot resolve stays as it is written), tabs and line ends made
// blanks.
std::string AttributeValueText(std::string_view raw);
// The value of an attribute so read; none when absent.
std::optional<std::string> AttributeText(std::string_view tag, std::string_view name);

}  // namespace krv
