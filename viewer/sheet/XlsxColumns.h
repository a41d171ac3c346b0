#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ColumnWidths.h"

namespace krv {

// The column widths an XLSX package stores: the default font (the first of the styles),
// per worksheet sheetFormatPr and cols, read from the start of each worksheet part up to
// its cell data. None when the package cannot be read.
std::optional<TBookColumns> ReadXlsxColumns(const std::vector<uint8_t>& xlsx);

}  // namespace krv
