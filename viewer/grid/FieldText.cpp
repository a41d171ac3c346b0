/*
 * Splits a row field into its "$...$" attribute letters, a live "=" marker and its text, and turns
 * attribute letters into a text style; field 2 starts right-aligned, large and in its own colour
 * before attributes apply.
 */
#include "FieldText.h"

namespace krv {

namespace {

constexpr int kSmall = 14;
constexpr int kBig = 26;

bool Has(std::string_view attrs, char c) {
    return attrs.find(c) != std::string_view::npos;
}

// Left-pads to two characters with spaces: "R" becomes " R", "" becomes two spaces, and a longer
// text is kept whole.
std::string Slot(const std::string& a) {
    return a.size() >= 2 ? a : std::string(2 - a.size(), ' ') + a;
}

}  // namespace

TFieldText ParseFieldText(std::string_view field) {
    TFieldText t;
    if (!field.empty() && field.front() == '$') {
        const size_t close = field.find('$', 1);
        if (close != std::string_view::npos) {
            // ASCII only: the bytes of other UTF-8 letters stay as they are.
            for (char c : field.substr(1, close - 1))
                t.attrs += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            // Drops both dollar signs: for "$RB$=[!A]" close is 3, leaving "=[!A]".
            field.remove_prefix(close + 1);
        }
    }
    if (!field.empty() && field.front() == '=') {
        t.live = true;
        field.remove_prefix(1);
    }
    t.text.assign(field);
    return t;
}

std::string FormatAttrSlots(const std::string& a1, const std::string& a2, const std::string& a3) {
    return Slot(a1) + Slot(a2) + Slot(a3);
}

TTextStyle FieldTextStyle(int field, std::string_view attrs) {
    TTextStyle s;
    if (field == 2) {
        s.color = 0xFF8B4513;
        s.align = TTextAlign::Right;
        s.size = kBig;
    }
    // Size and alignment each go by precedence, so "SB" gives 14 and "LR" gives right.
    if (Has(attrs, 'S'))
        s.size = kSmall;
    else if (Has(attrs, 'B'))
        s.size = kBig;
    if (Has(attrs, 'R'))
        s.align = TTextAlign::Right;
    else if (Has(attrs, 'C'))
        s.align = TTextAlign::Center;
    else if (Has(attrs, 'L'))
        s.align = TTextAlign::Left;
    return s;
}

}  // namespace krv
