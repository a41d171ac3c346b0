#pragma once

#include <cstdint>
#include <string>

namespace krv {

// Line attributes of a drawing object (base element or conditional alternate).
struct TLineAttrb {
    std::string fExpR;  // condition (alternates only)
    int32_t fiExp = -1;
    uint32_t fLineColor = 0xFF000000;  // ARGB
    int32_t fLineWidth = 1;
    int32_t fLineStyle = 0;   // 0 solid, 1..4 dashes, 5 no line
    int32_t fLineArrow1 = 0;  // head at the first point: 0 none, 1..7 kinds
    int32_t fLineArrow2 = 0;  // head at the last point
    bool operator==(const TLineAttrb&) const = default;
};

}  // namespace krv
