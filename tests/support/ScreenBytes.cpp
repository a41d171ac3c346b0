/*
 * Builds byte images of screen files for tests. A UTF-8 to UTF-16LE converter feeds the chained
 * TScreenBytes writers, which append little-endian integers, doubles, length prefixes, text and
 * tagged records to fData. Lengths below 255 take one byte; longer ones take the escape byte 255
 * followed by an Int32. FileStart writes the version and a header whose UTF-16 size must fit in
 * one byte.
 */
#include "ScreenBytes.h"

#include <cstring>
#include <stdexcept>

namespace krv {

namespace {

// Next code point of utf8 at i; U+FFFD for a byte that starts no valid sequence.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    char32_t c = 0;
    if (b < 0x80) {
        ++i;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        // A lead byte 110xxxxx starts two bytes and keeps five payload bits.
        len = 2, c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, c = b & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut short by the end of the string yields U+FFFD and skips only its lead byte.
    if (s.size() - i < len) {
        ++i;
        return 0xFFFD;
    }
    // Each continuation byte must be 10xxxxxx and adds six bits; E2 82 AC gives (2 << 6 | 2) << 6
    // | 0x2C = 0x20AC.
    for (size_t k = 1; k < len; ++k) {
        const auto cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    i += len;
    // Surrogate halves and values past U+10FFFF become U+FFFD.
    return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
}

// Writes one 16-bit unit, low byte first; u must be below 0x10000.
void PutUnit(std::string& out, uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
}

}  // namespace

std::string Utf16Le(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = NextCodePoint(utf8, i);
        // Code points above the BMP split into a surrogate pair: U+1F600 gives 0xF600 >> 10 =
        // 0x3D, so D83D, and 0xF600 & 0x3FF = 0x200, so DE00.
        if (c >= 0x10000) {
            PutUnit(out, 0xD800 + ((c - 0x10000) >> 10));
            PutUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            PutUnit(out, c);
        }
    }
    return out;
}

TScreenBytes& TScreenBytes::Byte(uint8_t b) {
    fData.push_back(b);
    return *this;
}

TScreenBytes& TScreenBytes::Int32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    // Lowest byte first; negative values are written as their two's-complement bits.
    for (int i = 0; i < 4; ++i) fData.push_back(static_cast<uint8_t>(u >> (8 * i)));
    return *this;
}

TScreenBytes& TScreenBytes::Double(double v) {
    uint64_t u = 0;
    // memcpy takes the double's bit pattern, which is then written low byte first like Int32.
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) fData.push_back(static_cast<uint8_t>(u >> (8 * i)));
    return *this;
}

TScreenBytes& TScreenBytes::Len(size_t n) {
    // 254 becomes one byte FE; 255 becomes FF FF 00 00 00.
    if (n < 255) return Byte(static_cast<uint8_t>(n));
    if (n > 0x7FFFFFFF) throw std::length_error("screen record too long");
    return EscapedLen(static_cast<int32_t>(n));
}

// Writes the escaped form for any n, including values Len would put in one byte.
TScreenBytes& TScreenBytes::EscapedLen(int32_t n) {
    return Byte(255).Int32(n);
}

TScreenBytes& TScreenBytes::Text(std::string_view utf8) {
    const std::string units = Utf16Le(utf8);
    fData.insert(fData.end(), units.begin(), units.end());
    return *this;
}

TScreenBytes& TScreenBytes::NamedText(std::string_view utf8) {
    const std::string units = Utf16Le(utf8);
    // The prefix counts UTF-16 bytes, not characters: "ab" gets length 4.
    Len(units.size());
    fData.insert(fData.end(), units.begin(), units.end());
    return *this;
}

TScreenBytes& TScreenBytes::Raw(std::span<const uint8_t> bytes) {
    fData.insert(fData.end(), bytes.begin(), bytes.end());
    return *this;
}

TScreenBytes& TScreenBytes::Record(uint8_t tag, const TScreenBytes& payload) {
    // Payloads can themselves hold records; the length covers all of their bytes.
    Byte(tag).Len(payload.Size());
    return Append(payload);
}

TScreenBytes& TScreenBytes::FileStart(uint8_t version, std::string_view header) {
    const std::string units = Utf16Le(header);
    // The length is a single byte counting UTF-16 bytes, so the header can hold at most 127 BMP
    // characters.
    if (units.size() > 255) throw std::length_error("screen file header too long");
    Byte(version).Byte(static_cast<uint8_t>(units.size()));
    fData.insert(fData.end(), units.begin(), units.end());
    return *this;
}

}  // namespace krv
