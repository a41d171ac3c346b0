#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krv {

// The colours of an XLSX package as spreadsheet programs show them, for the engine to
// read: six hex digits are an opaque RGB colour (xlsx-populate writes "FFF2CC"; the engine
// reads eight digits only and drops the colour), an alpha byte is ignored (openpyxl writes
// "00000000" borders and "00DDEBF7" fills, which would be transparent) and theme colours
// with their tint become plain RGB (the engine's own tint gets a channel wrong, and it
// draws the theme colours of rich-text runs black). The pass before the engine
// (PrepareXlsx) gives every colour element of every part to Resolve.
class TXlsxColours {
public:
    // The theme part's XML when there is one; the standard theme's colours for what it
    // lacks.
    explicit TXlsxColours(const std::optional<std::string>& themePart = {});
    // Whether elements of that local name hold a colour: color (fonts, borders, the runs of
    // rich texts in the shared strings and in cells), fgColor and bgColor (fills), rgbColor
    // (the palette).
    static bool IsColourElement(std::string_view localName);
    // A colour element's start tag (the text between "<" and ">") written anew with its
    // colour resolved; none when it needs no change, is no colour of these kinds (indexed,
    // automatic) or does not read as a tag.
    std::optional<std::string> Resolve(std::string_view tag) const;

private:
    // Theme colours by index: lt1, dk1, lt2, dk2, accent1..6, hlink, folHlink.
    std::array<uint32_t, 12> fTheme;
};

}  // namespace krv
