#pragma once

#include <cstdint>

#include "Frame.h"
#include "ServerData.h"

namespace krv::test {

inline constexpr uint8_t kCodeMaxText = 200;
inline constexpr uint8_t kCodeNoValue = 250;
inline constexpr uint8_t kCodeDouble = 253;
inline constexpr uint8_t kCodeInt32 = 254;
inline constexpr uint8_t kCodeNull = 255;

// Texts longer than the largest text code are cut to it.
std::string_view WireText(const std::string& text);

// The type code that tags value on the wire.
uint8_t CodeOf(const TValue& value);

// Writes the bytes that follow a value's code.
void WriteValue(TFrameWriter& w, const TValue& value);

}  // namespace krv::test
