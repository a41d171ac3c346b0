#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace krv {

// Level fill: the object is filled up to a live value between a live minimum and maximum.
struct TFillAttrb {
    int32_t fEnable = 0;  // in force only when 1
    std::string fExpValueR{};
    std::string fExpMaxR{};
    std::string fExpMinR{};
    int32_t fDir = 0;
    std::array<int32_t, 3> fiExp{-1, -1, -1};  // value, maximum, minimum
    std::array<float, 3> fVal{0, 0, 0};        // of the last refresh, same order
    bool operator==(const TFillAttrb&) const = default;
};

}  // namespace krv
