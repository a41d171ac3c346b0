#pragma once

#include <cstdint>

namespace krv {

// Files store colours as 0x00BBGGRR; the screens use ARGB.
inline constexpr int32_t kFileColorNone = 0x1FFFFFFF;

// Fill colours (page, brush, gradient, shadow): always opaque, so "none" reads as white.
constexpr uint32_t FillColor(int32_t stored) {
    const auto c = static_cast<uint32_t>(stored);
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Line and text colours: "none" becomes fully transparent.
constexpr uint32_t ColorNoneToAlpha(int32_t stored) {
    return stored == kFileColorNone ? 0u : FillColor(stored);
}

}  // namespace krv
