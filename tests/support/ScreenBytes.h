#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// UTF-8 as UTF-16LE bytes; invalid UTF-8 becomes U+FFFD.
std::string Utf16Le(std::string_view utf8);

// Byte builder of screen files: primitives and records as the reader takes them, and also
// the odd ones no editor writes (forced escapes, lying lengths), for tests.
class TScreenBytes {
public:
    TScreenBytes& Byte(uint8_t b);
    TScreenBytes& Int32(int32_t v);
    TScreenBytes& Double(double v);
    // A length: one byte below 255, else 255 and an int32.
    TScreenBytes& Len(size_t n);
    // 255 and an int32, whatever the value.
    TScreenBytes& EscapedLen(int32_t n);
    // A text as UTF-16LE, without its length.
    TScreenBytes& Text(std::string_view utf8);
    // A length, then the text.
    TScreenBytes& NamedText(std::string_view utf8);
    TScreenBytes& Raw(std::span<const uint8_t> bytes);
    TScreenBytes& Append(const TScreenBytes& other) { return Raw(other.fData); }
    // Tag, length of the payload, payload.
    TScreenBytes& Record(uint8_t tag, const TScreenBytes& payload);
    // Version byte and header (its byte count, then the text).
    TScreenBytes& FileStart(uint8_t version = 1, std::string_view header = "");

    const std::vector<uint8_t>& Data() const { return fData; }
    size_t Size() const { return fData.size(); }

private:
    std::vector<uint8_t> fData;
};

}  // namespace krv
