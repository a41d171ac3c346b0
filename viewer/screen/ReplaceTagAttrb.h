#pragma once

#include <string>

namespace krv {

// One rename pair handed on with a jump: fSrcTag on the target screen becomes fDesTag.
struct TReplaceTagAttrb {
    std::string fSrcTag{};
    std::string fDesTag{};
    bool operator==(const TReplaceTagAttrb&) const = default;
};

}  // namespace krv
