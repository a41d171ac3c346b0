#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "MemStream.h"
#include "Utf8.h"

namespace krv {

// Value type codes that tag a value inside a frame; 0..200 is a text of that many bytes.
inline constexpr uint8_t kCodeMaxText = 200;
inline constexpr uint8_t kCodeNoValue = 250;
inline constexpr uint8_t kCodeByte = 251;
inline constexpr uint8_t kCodeInt64 = 252;
inline constexpr uint8_t kCodeDouble = 253;
inline constexpr uint8_t kCodeInt32 = 254;
inline constexpr uint8_t kCodeNull = 255;

// Zero bytes that follow a text (or byte list) of n bytes up to a multiple of four.
constexpr size_t PadOf(size_t n) {
    return (4 - n % 4) % 4;
}

int64_t ReadInt64(TMemStream& s);
int32_t ReadInt32(TMemStream& s);
double ReadDouble(TMemStream& s);
uint8_t ReadByte(TMemStream& s);
// count < 0: a count byte comes first. Invalid UTF-8 yields "" and marks the stream bad.
std::string ReadStr(TMemStream& s, int count, bool pad);
// UTF-16LE of count bytes (count < 0: count byte first), returned as UTF-8.
std::string ReadWStr(TMemStream& s, int count);

int WriteInt32(TMemStream& s, int32_t v);
int WriteDouble(TMemStream& s, double v);
int WriteInt64(TMemStream& s, int64_t v);
int WriteByte(TMemStream& s, uint8_t v);
// Writes [count byte] text pad; returns the text's byte count.
int WriteStr(TMemStream& s, std::string_view text, bool withCount);
// Zero bytes up to the next multiple of four of the stream size.
void WritePadToAlign(TMemStream& s);

// Unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);

}  // namespace krv
