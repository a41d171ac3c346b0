#pragma once

#include <cstdint>
#include <string>

namespace krv {

// Display attribute: a new element is all zero, so an alternate without a display value hides.
struct TDispAttrb {
    std::string fExpR{};  // condition
    int32_t fiExp = 0;
    int32_t fiDisp = 0;  // 1 show, 0 hide
    bool operator==(const TDispAttrb&) const = default;
};

}  // namespace krv
