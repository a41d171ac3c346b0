/*
 * Maps a test value to the one-byte code that tags it on the wire and writes the payload that
 * follows it. A text's code is its length after WireText cuts it to kCodeMaxText bytes, so codes
 * 0..200 are text lengths and the fixed codes above them mark int32, double and null. WriteValue
 * writes a text through PaddedText and writes nothing for null.
 */
#include "ValueCodes.h"

#include <type_traits>

namespace krv::test {

std::string_view WireText(const std::string& text) {
    return std::string_view(text).substr(0, kCodeMaxText);
}

uint8_t CodeOf(const TValue& value) {
    return std::visit(
        [](const auto& v) -> uint8_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int32_t>)
                return kCodeInt32;
            else if constexpr (std::is_same_v<T, double>)
                return kCodeDouble;
            else if constexpr (std::is_same_v<T, std::string>)
                return WireText(v).size();
            else
                return kCodeNull;
        },
        value);
}

void WriteValue(TFrameWriter& w, const TValue& value) {
    std::visit(
        [&w](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int32_t>)
                w.I32(v);
            else if constexpr (std::is_same_v<T, double>)
                w.F64(v);
            else if constexpr (std::is_same_v<T, std::string>)
                w.PaddedText(WireText(v));
        },
        value);
}

}  // namespace krv::test
