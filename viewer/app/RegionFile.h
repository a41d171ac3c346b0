#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// The alarm regions of "SYSTEM.REGION": one number a line; lines that are not whole
// integers (decimal, "$" or "0x" hexadecimal) are dropped.
struct TRegionList {
    std::vector<int32_t> ids;
    std::string text;  // the lines kept, as written, each followed by "," ("3,7,")
};

TRegionList ParseRegionFile(std::string_view text);

}  // namespace krv
