#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace krv {

// The XLSX package with the colours of its styles resolved as spreadsheet programs show
// them, for the engine to read: an alpha byte is ignored (openpyxl writes "00000000"
// borders and "00DDEBF7" fills, which would be transparent) and theme colours with
// their tint become plain RGB (the engine's own tint gets a channel wrong). None when
// there is nothing to change or the package cannot be rewritten: the bytes are read as
// they are then.
std::optional<std::vector<uint8_t>> ResolveXlsxColours(const std::vector<uint8_t>& xlsx);

}  // namespace krv
