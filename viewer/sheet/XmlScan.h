#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// Reading XML markup byte by byte, for passes over large parts that build no tree.

bool IsXmlSpace(char c);
// The end of the tag that starts at xml[at] (its "<"): the index of its ">", quoted values
// skipped; npos when the text ends first. A quote that reaches a "<" (which no value holds)
// is no value: the tag then ends at its first ">", as if nothing were quoted.
size_t TagEnd(std::string_view xml, size_t at);
// The element's name at the start of a tag (the text after "<"), prefix and all, and its
// local part.
std::string_view ElementName(std::string_view tag);
std::string_view LocalName(std::string_view qname);
// The value of an attribute of a start tag (the text between "<" and ">", the element's name
// first), as it is written; none when absent or the tag breaks before it. valueAt gets the
// value's offset in the tag.
std::optional<std::string_view> Attribute(std::string_view tag, std::string_view name,
                                          size_t* valueAt = nullptr);
// All attributes of a start tag (a closing "/" allowed), in order, as they are written;
// none when the tag does not read as attributes to its end.
struct TXmlAttribute {
    std::string_view name, value;
    char quote = '"';
};
std::optional<std::vector<TXmlAttribute>> Attributes(std::string_view tag);
// A value as the parser gives it: the five named entities and character references
// resolved (a reference it cannot resolve stays as it is written), tabs and line ends made
// blanks.
std::string AttributeValueText(std::string_view raw);
// The value of an attribute so read; none when absent.
std::optional<std::string> AttributeText(std::string_view tag, std::string_view name);

}  // namespace krv
