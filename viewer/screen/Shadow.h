#pragma once

#include <cstdint>

namespace krv {

// Drop shadow of a drawing object.
struct TShadow {
    bool Visible = false;
    int32_t HOffset = 0;
    int32_t VOffset = 0;
    uint32_t Color = 0;         // ARGB
    int32_t fTransparency = 0;  // percent
    bool operator==(const TShadow&) const = default;
};

}  // namespace krv
