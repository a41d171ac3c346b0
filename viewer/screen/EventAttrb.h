#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ReplaceTagAttrb.h"

namespace krv {

// Click event of a drawing object: an optional write and an optional jump.
struct TEventAttrb {
    int32_t fAuth = 0;           // authority number the click needs; <= 0 none
    std::string fJumpEnableR{};  // "0" never, "" or "1" always, else an expression
    std::string fJumpFileR{};
    std::vector<TReplaceTagAttrb> fReplaceTag{};
    bool fWriteEnable = false;
    int32_t fWriteType = 0;       // 0 expression, 1 number entry, 2 text entry
    std::string fWriteAssignR{};  // key of the target tag
    std::string fWriteExpR{};
    bool fDlgEnable = false;
    bool fDlgTitleEnable = false;
    bool fDlgMsgEnable = false;
    std::string fDlgTitleR{};
    std::string fDlgMsgR{};
    std::string fTitleR{};
    std::string fMinR{};
    std::string fMaxR{};
    int32_t fDigits = 0;
    bool fClose = false;            // kept from the file, unused
    int32_t fiJumpEnableExp = -1;   // -1 no jump, -2 always, else an expression index
    int32_t fiWriteAssignExp = -1;  // tag index of the target
    int32_t fiWriteExpExp = -1;
    int32_t fiDlgTitleExp = -1;
    int32_t fiDlgMsgExp = -1;
    int32_t fiMinExp = -1;
    int32_t fiMaxExp = -1;

    // The rename pairs as the tail of a document command: ";" then "src\tdes;" per pair.
    std::string ToReplaceStr() const;

    bool operator==(const TEventAttrb&) const = default;
};

}  // namespace krv
