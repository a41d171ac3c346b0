/*
 * Turns raw wire bytes into valid UTF-8 and sums their UTF-16 code units for checksums.
 * MalformedLength decides how many bytes one replacement character covers, so SanitizeUtf8 and
 * Utf16UnitSum treat a bad sequence the same way.
 */
#include "AlarmText.h"

#include "Utf8.h"
#include "Wire.h"

namespace krv {

namespace {

// Bytes of the longest prefix of a well-formed sequence that starts at t[i] (at least 1).
size_t MalformedLength(std::string_view t, size_t i) {
    const auto b0 = static_cast<uint8_t>(t[i]);
    size_t need;
    uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        // The narrowed second-byte ranges reject overlong forms (E0, F0), surrogates (ED) and
        // values past U+10FFFF (F4).
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        // Continuation bytes, C0, C1 and F5 to FF start no sequence and count as one byte.
        return 1;
    }
    size_t n = 1;
    while (n < need && i + n < t.size()) {
        const auto b = static_cast<uint8_t>(t[i + n]);
        const bool ok = n == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
        if (!ok) break;
        ++n;
    }
    // E2 82 41 stops at 41, so E2 82 become one U+FFFD and 41 is read next.
    return n;
}

}  // namespace

std::string SanitizeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp;
        const size_t n = Utf8Sequence(bytes, i, cp);
        if (n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            AppendUtf8(out, 0xFFFD);
            i += MalformedLength(bytes, i);
        }
    }
    return out;
}

std::string ReadShortText(TMemStream& s) {
    const size_t n = ReadByte(s);
    if (n == 0) return {};
    if (n > s.Remaining()) {
        s.Skip(n);  // marks the overrun
        return {};
    }
    std::string raw(n, '\0');
    s.Read(raw.data(), n);
    return SanitizeUtf8(raw);
}

int32_t Utf16UnitSum(std::string_view utf8) {
    uint32_t sum = 0;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        size_t n = Utf8Sequence(utf8, i, cp);
        if (n == 0) {
            cp = 0xFFFD;
            n = MalformedLength(utf8, i);
        }
        i += n;
        // U+1F600 adds D83D and DE00, the two units of its surrogate pair.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            sum += static_cast<uint32_t>(0xD800 + (v >> 10));
            sum += static_cast<uint32_t>(0xDC00 + (v & 0x3FF));
        } else {
            sum += static_cast<uint32_t>(cp);
        }
    }
    // The sum is kept unsigned so that wrap-around is defined, then converted to signed.
    return static_cast<int32_t>(sum);
}

}  // namespace krv
