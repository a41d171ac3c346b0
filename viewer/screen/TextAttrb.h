#pragma once

#include <cstdint>
#include <string>

namespace krv {

// Text attributes of a drawing object (base element or conditional alternate).
struct TTextAttrb {
    std::string fExpR;  // condition (alternates only)
    int32_t fiExp = -1;
    int32_t fiExpText = -1;   // live-text expression; -1 for a fixed text
    std::string fTextR{};     // the text, or the value text of the last refresh
    uint32_t fTextColor = 0;  // ARGB; transparent until the file sets one
    bool operator==(const TTextAttrb&) const = default;
};

}  // namespace krv
