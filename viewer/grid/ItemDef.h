#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "SVVal1.h"

namespace krv {

// Row fields of a panel row, numbered as in the file's text (1 to 8).
enum TRowField : int {
    rfText1 = 1,
    rfText2 = 2,
    rfText3 = 3,
    rfValue = 4,
    rfTarget = 5,
    rfSpare = 6,
    rfMax = 7,
    rfMin = 8,
};

// One row of a list/grid panel. Arrays are indexed by row field - 1.
struct TItemDef {
    int32_t fiTy = 0;
    // Texts 1 to 3 as shown (a live one: its latest value); 4, 6 to 8: the expressions
    // without "="; 5: the write target as written in the file.
    std::array<std::string, 8> fstrs;
    std::string fauth;
    std::array<int32_t, 8> fiExp{-1, -1, -1, -1, -1, -1, -1, -1};
    // Latest numbers of fields 4, 7 and 8; kNoValue when the expression has none.
    std::array<double, 8> fDbls{kNoValue, kNoValue, kNoValue, kNoValue,
                                kNoValue, kNoValue, kNoValue, kNoValue};
    std::array<std::string, 3> fTAttr;
    int32_t fIndex = -1;

    std::string& Str(int field) { return fstrs[static_cast<size_t>(field - 1)]; }
    const std::string& Str(int field) const { return fstrs[static_cast<size_t>(field - 1)]; }
    int32_t& Exp(int field) { return fiExp[static_cast<size_t>(field - 1)]; }
    int32_t Exp(int field) const { return fiExp[static_cast<size_t>(field - 1)]; }
    double& Dbl(int field) { return fDbls[static_cast<size_t>(field - 1)]; }
    double Dbl(int field) const { return fDbls[static_cast<size_t>(field - 1)]; }
    // The tag a switch or thumb row writes to: field 5 without a leading "=".
    std::string WriteTarget() const {
        const std::string& t = Str(rfTarget);
        return !t.empty() && t.front() == '=' ? t.substr(1) : t;
    }
};

// Row types a panel line may carry.
inline bool IsRowType(int32_t ty) {
    return (ty >= 1 && ty <= 4) || (ty >= 10 && ty <= 12);
}

}  // namespace krv
