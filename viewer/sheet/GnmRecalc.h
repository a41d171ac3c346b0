#pragma once

// For sources built on the Gnumeric library (compiled with QT_NO_KEYWORDS).
#include <gnumeric.h>
#include <numbers.h>

#include <cstddef>

namespace krv {

// Cells in or after circular references that the engine may evaluate: it recurses through
// them one frame chain per cell.
constexpr size_t kMaxCircularCells = 10000;

// Evaluates every cell of the workbook that needs it, each after the cells it depends on,
// so that the engine's own evaluation (which recurses into every precedent not yet
// calculated) stays shallow however long a chain of formulas is; then the rest (names,
// conditional formats). Results are kept to 15 significant digits, as spreadsheet programs
// show them. Raises std::runtime_error, before evaluating anything, when more than
// kMaxCircularCells cells are in or after circular references.
void RecalcInOrder(Workbook* wb);

// Keeps every number of the workbook to 15 significant digits: the engine computes and
// shows long doubles, where a double from a file or a tag shows its binary noise
// (78.400000000000005684).
void RoundAllNumbers(Workbook* wb);

// The value nearest to v with 15 significant digits.
gnm_float Round15(gnm_float v);

}  // namespace krv
