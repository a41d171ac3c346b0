#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Picture.h"

namespace krv {

// Brush attributes of a drawing object (base element or conditional alternate).
struct TBrushAttrb {
    std::string fExpR;  // condition (alternates only)
    int32_t fiExp = -1;
    uint32_t fBkColor = 0xFFFFFFFF;  // ARGB background colour
    uint32_t fBrColor = 0xFFFFFFFF;  // ARGB pattern colour
    int32_t fBkColorEnable = 1;
    int32_t fBkStyle = 0;  // 0 solid, 1 none, 2..7 hatches
    int32_t fGradEnable = 0;
    int32_t fGradMode = 0;
    uint32_t fGradColor1 = 0xFFFFFFFF;
    uint32_t fGradColor2 = 0xFFFFFFFF;
    int32_t fPicMode = 0;
    std::optional<TPicture> fBmp{};
    int32_t fBrushMode = 0;  // kept from the file, unused
    bool operator==(const TBrushAttrb&) const = default;
};

}  // namespace krv
