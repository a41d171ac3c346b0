#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ColumnWidths.h"

namespace krv {

// The column widths a BIFF8 workbook (XLS) stores, read from its records: the default
// font (the first FONT record), per worksheet DEFCOLWIDTH, STANDARDWIDTH and COLINFO.
// None when the bytes hold no readable BIFF8 workbook or it is encrypted. Reads within
// the stream's bytes only.
std::optional<TBookColumns> ReadXlsColumns(const std::vector<uint8_t>& bytes);

}  // namespace krv
