#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "SVVal1.h"

namespace krv {

// What an overlay hands back: nothing (confirmation), a number (number entry) or a text.
using TWriteValue = std::variant<std::monostate, double, std::string>;

// A limit of the number entry at or above this is no limit.
inline constexpr double kNoLimit = 1e201;
// Shown when a number entry is refused.
inline constexpr const char* kOutOfRangeText = "入力した値が範囲外です";

// The whole text as a decimal number: optional leading blanks and sign, digits with "." as
// the decimal point, an optional exponent. Nothing else, not even trailing blanks.
bool ParseDecimal(std::string_view text, double& out);
// The value the "%.*f" text of v with digits decimals reads back as (digits kept to 0..15).
double RoundToDigits(double v, int32_t digits);
// Both limits inclusive; kNoLimit or more on either side is none.
bool WithinLimits(double v, double min, double max);

// A number to write: tyInt when it is whole and within the 32-bit signed range, else
// tyDouble.
TSVVal1 NumberCell(double v);
// The cell a number entry (type 1) or a text entry (type 2) writes; tyNone: nothing.
TSVVal1 EntryCell(int32_t writeType, const TWriteValue& value);
// The cell a write expression's value text writes (type 0): "'" starts a text, a decimal
// number is a number, anything else the text as it is.
TSVVal1 ExpressionTextCell(const std::string& text);

}  // namespace krv
