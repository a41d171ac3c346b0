#pragma once

#include "InplaceEditConfig.h"
#include "MOGridModel.h"

namespace krv {

// What the in-place editor takes when it opens on a cell: the column's style, value kind,
// list, spin limits, date form, calendar colours, letter case, length and font, the cell's
// colour, whether it is a password cell and, for a check-box cell, whether it is ticked.
TInplaceEditConfig CellEditConfig(const TMOGridModel& grid, int col, int row);

}  // namespace krv
