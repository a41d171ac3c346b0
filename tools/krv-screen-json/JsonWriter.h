#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// Small streaming JSON writer with two-space indentation; numbers are written without
// regard to the locale.
class TJsonWriter {
public:
    TJsonWriter& BeginObject();
    TJsonWriter& EndObject();
    TJsonWriter& BeginArray();
    // An array written on one line (for short lists of numbers and texts).
    TJsonWriter& BeginInlineArray();
    TJsonWriter& EndArray();
    // Key of the next value inside an object.
    TJsonWriter& Key(std::string_view key);
    TJsonWriter& String(std::string_view s);
    TJsonWriter& Int(int64_t v);
    TJsonWriter& Float(float v);
    TJsonWriter& Bool(bool v);
    TJsonWriter& Null();
    // A colour as "0xAARRGGBB".
    TJsonWriter& Color(uint32_t argb);

    const std::string& Text() const { return fOut; }

private:
    void BeforeValue();
    void NewLine();
    void Quoted(std::string_view s);
    void Close(char bracket);

    std::string fOut;
    // Per open container: whether it has an element yet, and whether it stays on one line.
    std::vector<bool> fHasItem;
    std::vector<bool> fInline;
    bool fAfterKey = false;
};

}  // namespace krv
