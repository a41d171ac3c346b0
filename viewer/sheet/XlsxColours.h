#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// The XLSX package with the colours of its styles and of its rich texts' runs resolved as
// spreadsheet programs show them, for the engine to read: six hex digits are an opaque RGB
// colour (xlsx-populate writes "FFF2CC"; the engine reads eight digits only), an alpha
// byte is ignored (openpyxl writes "00000000" borders and "00DDEBF7" fills, which would
// be transparent) and theme colours with their tint become plain RGB (the engine's own
// tint gets a channel wrong). None when
// there is nothing to change or the package cannot be rewritten: the bytes are read as
// they are then.
std::optional<std::vector<uint8_t>> ResolveXlsxColours(const std::vector<uint8_t>& xlsx);

// The colours of the rich-text runs in a shared strings part's XML resolved the same way
// (six hex digits, as xlsx-populate writes them, are an opaque RGB colour the engine would
// drop; theme colours it would draw black), with the theme part's XML when there is one.
// None when nothing changes.
std::optional<std::string> ResolveRunColours(std::string_view xml,
                                             const std::optional<std::string>& themePart = {});

}  // namespace krv
