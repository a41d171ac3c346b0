#pragma once

#include <cstdint>
#include <vector>

#include "XlsxPackage.h"

namespace krv {

// The cells an XLS workbook (BIFF5 to BIFF8 in a compound file) makes when it is read
// (its cell records, the cells of MULRK records and the cells array formulas cover), its
// sheets, the most column records of one sheet, the checks of its merged ranges against
// those of their sheet, its formats, names and links and its comments, counted from the
// record headers without reading a cell. Stops counting past `stopAt` cells. Raises
// std::runtime_error when the bytes hold no workbook stream.
TXlsxCounts CountXlsCells(const std::vector<uint8_t>& bytes, uint64_t stopAt);

}  // namespace krv
