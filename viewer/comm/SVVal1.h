#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace krv {

enum TSVType : uint8_t { tyNone = 0, tyNULL = 1, tySTRING = 2, tyDouble = 3, tyInt = 4 };

// The number a cell holds when it is set to no value or null.
inline constexpr double kNoValue = 999999999.0;

// Value cell of a tag or of an expression result.
class TSVVal1 {
public:
    TSVType fTy = tyNone;
    double fdbl = 0.0;
    std::string fstr;
    // Set on every change of type or value; the client never clears it.
    bool fbDirty = false;

    void Assign(const TSVVal1& pv0);
    std::string GetString() const;
};

// One history point.
struct THistItem {
    double fDt = 0.0;
    int32_t fiTy = 0;
    double fdbl = 0.0;
    std::string fStr;
};

using THistList = std::vector<THistItem>;

}  // namespace krv
