/*
 * Reads and writes the wire's basic values: integers and doubles in little-endian byte order,
 * texts behind an optional count byte and padded with zeros to a multiple of four, and UTF-16LE
 * texts turned into UTF-8. The readers check a text's length against the bytes left before reading
 * it.
 */
#include "Wire.h"

#include <cstring>

namespace krv {

namespace {

template <typename T>
T ReadLE(TMemStream& s) {
    uint8_t b[sizeof(T)];
    s.Read(b, sizeof(T));
    uint64_t u = 0;
    // b[0] is the lowest byte: the bytes 04 03 02 01 give 0x01020304 whatever the host's byte
    // order.
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<uint64_t>(b[i]) << (8 * i);
    T v;
    if constexpr (sizeof(T) == 8) {
        std::memcpy(&v, &u, 8);
    } else {
        // A 4-byte value is narrowed to uint32 first, so memcpy copies exactly its 4 bytes rather
        // than part of the 64-bit word.
        const auto u32 = static_cast<uint32_t>(u);
        std::memcpy(&v, &u32, sizeof(T));
    }
    return v;
}

template <typename T>
void WriteLE(TMemStream& s, T v) {
    uint64_t u = 0;
    std::memcpy(&u, &v, sizeof(T));
    uint8_t b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
    s.Write(b, sizeof(T));
}

}  // namespace

int64_t ReadInt64(TMemStream& s) {
    return ReadLE<int64_t>(s);
}
int32_t ReadInt32(TMemStream& s) {
    return ReadLE<int32_t>(s);
}
double ReadDouble(TMemStream& s) {
    return ReadLE<double>(s);
}

uint8_t ReadByte(TMemStream& s) {
    uint8_t b = 0;
    s.Read(&b, 1);
    return b;
}

std::string ReadStr(TMemStream& s, int count, bool pad) {
    if (count < 0) count = ReadByte(s);
    if (count == 0) return {};
    const auto n = static_cast<size_t>(count);
    if (n > s.Remaining()) {
        s.Skip(n);  // marks the overrun; a cut text is no text
        return {};
    }
    std::string text(n, '\0');
    s.Read(text.data(), n);
    // A 5-byte text is followed by 3 pad bytes, an 8-byte one by none.
    if (pad) s.Skip(PadOf(n));
    // The bytes and pad are consumed before validation, so a rejected text still leaves the stream
    // positioned behind it.
    if (!IsValidUtf8(text)) {
        s.MarkBad();
        return {};
    }
    return text;
}

std::string ReadWStr(TMemStream& s, int count) {
    if (count < 0) count = ReadByte(s);
    if (count == 0) return {};
    if (static_cast<size_t>(count) > s.Remaining()) {
        s.Skip(static_cast<size_t>(count));
        return {};
    }
    std::string raw(static_cast<size_t>(count), '\0');
    s.Read(raw.data(), raw.size());
    // No pad follows; an odd count leaves its last byte unused by the conversion.
    return Utf16LeToUtf8(raw);
}

int WriteInt32(TMemStream& s, int32_t v) {
    WriteLE(s, v);
    return kCodeInt32;
}

int WriteDouble(TMemStream& s, double v) {
    WriteLE(s, v);
    return kCodeDouble;
}

int WriteInt64(TMemStream& s, int64_t v) {
    WriteLE(s, v);
    return kCodeInt64;
}

int WriteByte(TMemStream& s, uint8_t v) {
    s.Write(&v, 1);
    return kCodeByte;
}

int WriteStr(TMemStream& s, std::string_view text, bool withCount) {
    if (withCount) WriteByte(s, static_cast<uint8_t>(text.size() & 0xFF));
    s.Write(text);
    static const uint8_t zeros[4] = {0, 0, 0, 0};
    s.Write(zeros, PadOf(text.size()));
    return static_cast<int>(text.size());
}

void WritePadToAlign(TMemStream& s) {
    static const uint8_t zeros[4] = {0, 0, 0, 0};
    // The pad depends on the whole stream's size: at 13 bytes, 3 zeros follow.
    s.Write(zeros, PadOf(s.Size()));
}

std::string Utf16LeToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const size_t units = bytes.size() / 2;
    auto unit = [&](size_t k) {
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * k]) |
                                     (static_cast<uint8_t>(bytes[2 * k + 1]) << 8));
    };
    for (size_t k = 0; k < units; ++k) {
        const uint16_t u = unit(k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const uint16_t lo = unit(k + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // A high and a low surrogate make one code point: D83D DE00 gives U+1F600.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++k;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    return out;
}

}  // namespace krv
