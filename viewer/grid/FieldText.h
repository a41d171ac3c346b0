#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krv {

// A text field of a panel row (row fields 1 to 3) after its prefixes.
struct TFieldText {
    std::string attrs;  // the letters between "$" and "$", upper case
    std::string text;   // the shown text, or the expression when live
    bool live = false;  // the text after the attributes began with "="
};

// "$RB$=[!A]" gives attributes "RB", live, expression "[!A]". A text that begins with "$"
// without a second "$" has no attributes and keeps its "$".
TFieldText ParseFieldText(std::string_view field);

// Detail 6 of a row item: the three attribute texts, each right-aligned in two characters.
std::string FormatAttrSlots(const std::string& a1, const std::string& a2, const std::string& a3);

enum class TTextAlign : uint8_t { Left, Center, Right };

// How one of the three texts of a row is drawn.
struct TTextStyle {
    uint32_t color = 0xFF000000;  // ARGB
    TTextAlign align = TTextAlign::Left;
    int size = 14;  // pixels
};

// The style of text field (1 to 3) under its attributes: S (14) wins over B (26), R over C
// over L; other letters change nothing.
TTextStyle FieldTextStyle(int field, std::string_view attrs);

}  // namespace krv
