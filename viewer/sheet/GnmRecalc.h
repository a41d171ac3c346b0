#pragma once

// For sources built on the Gnumeric library (compiled with QT_NO_KEYWORDS).
#include <gnumeric.h>
#include <numbers.h>

#include <cstddef>
#include <functional>

namespace krv {

// Cells in or after circular references that the engine may evaluate: it recurses through
// them one frame chain per cell.
constexpr size_t kMaxCircularCells = 10000;

// Formula cells whose references are made while they are calculated (INDIRECT, OFFSET, a
// range built by an operator): the engine recurses through such a chain, which the
// dependency order cannot flatten. The calculation's stack holds this many levels with a
// wide margin.
constexpr size_t kMaxDynamicCells = 100000;
// Names defined through other names, one inside the next.
constexpr int kMaxNameDepth = 10000;
// Stack of the thread that calculates.
constexpr size_t kCalcStackBytes = size_t{256} << 20;
// Dependencies the order is worked out from. Formulas over long ranges that other formulas
// fill (running totals down a 10,000-row log) make one per cell and formula: past this
// many, the engine's own order is used, whose recursion the stack holds as long as there
// are at most kMaxUnorderedCells cells to calculate (a few hundred bytes of stack each).
constexpr size_t kMaxOrderEdges = size_t{8} << 20;
constexpr size_t kMaxUnorderedCells = 200000;

// Runs fn on a thread of its own with a stack of kCalcStackBytes and waits for it; what fn
// raises is raised here. The engine is used by one thread at a time: the caller waits.
void RunOnCalcStack(const std::function<void()>& fn);

// Before the first calculation of a workbook whose cells are all queued: raises
// std::runtime_error when it has more than kMaxDynamicCells formula cells that make
// references while calculated, or names nested deeper than kMaxNameDepth; takes the cells
// whose formulas call functions the engine does not have (newer spreadsheet functions)
// off the queue, so that they keep the results stored in the file.
void PrepareCalculation(Workbook* wb);

// Evaluates every cell of the workbook that needs it, each after the cells it depends on,
// so that the engine's own evaluation (which recurses into every precedent not yet
// calculated) stays shallow however long a chain of formulas is; then the rest (names,
// conditional formats). Results are kept to 15 significant digits, as spreadsheet programs
// show them. Raises std::runtime_error, before evaluating anything, when more than
// kMaxCircularCells cells are in or after circular references, or when the dependencies
// are too many to order and more than kMaxUnorderedCells cells need calculating.
void RecalcInOrder(Workbook* wb);

// Keeps every number of the workbook to 15 significant digits: the engine computes and
// shows long doubles, where a double from a file or a tag shows its binary noise
// (78.400000000000005684).
void RoundAllNumbers(Workbook* wb);

// The value nearest to v with 15 significant digits.
gnm_float Round15(gnm_float v);

}  // namespace krv
