#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "BarPicture.h"
#include "GridEntries.h"

namespace krv {

// The kind of a list item; rows of types 2, 3 and 4 get items 2, 3 and 4.
enum class TGridKind : uint8_t { Header, Default, Item2, Item3, Item4 };

// What a switch row shows: detail 2 "0" off, "-1" no value, anything else on.
enum class TSwitchState : uint8_t { Off, On, NoValue };
inline TSwitchState SwitchStateOf(const std::string& detail2) {
    if (detail2 == "-1") return TSwitchState::NoValue;
    return detail2 == "0" ? TSwitchState::Off : TSwitchState::On;
}

// One item of the panel's list: what is drawn for an entry. It outlives its entry (the
// items stay on screen after Clear until the next load), so it keeps what drawing needs.
struct TGridItem {
    TGridKind kind = TGridKind::Default;
    int32_t tag = -1;  // entry index of a row
    std::string caption, detail, detail1;
    // detail2: switch state ("1", "0", "-1") or value text; detail3/4: maximum and minimum.
    std::string detail2, detail3, detail4;
    std::string detail6;  // the attribute slots
    // The three attribute texts whole: a longer one does not shift the others.
    std::array<std::string, 3> attrs;
    int32_t icon = -1;  // header picture, or row state picture; -1: none
    // The bar picture; changes only when its value, maximum or minimum text changes.
    std::optional<TBarGeometry> picture;
    uint32_t pictureSerial = 0;
};

// The item of entry index i (its kind before the refresh sets details, icon and picture).
TGridItem MakeGridItem(const TGridEntry& e, int32_t i);

}  // namespace krv
