#pragma once

// For sources built on the Gnumeric library (compiled with QT_NO_KEYWORDS).
#include <cairo.h>
#include <gnumeric.h>

#include <cstddef>

namespace krv {

// The library's page renderer, with what it leaves out or draws wrongly corrected.

// Draws the cells of a range of the sheet with the library's page renderer, in points,
// the range's top edge at y 0 and its first column's near edge at x0 (the left edge, or
// the right one of a right-to-left sheet), with what the renderer leaves out corrected:
// a number or date too wide for its cell shows as a row of '#', as spreadsheet programs
// show it, never cut to a piece that reads as another value. The renderer shows '#' only
// for cells its screen grid found too wide before, and the engine has no screen grid:
// such cells are marked, their text made whole '#', before they are drawn.
//
// The marks live in the sheet's cache of laid-out cells, which drops everything once it
// holds 5,000 cells: a range with more cells is drawn in bands of rows, each with at most
// bandCells cells (and at least one row), so that its marks last until it is drawn.
constexpr size_t kPrintBandCells = 4000;
void PrintCells(cairo_t* cr, Sheet* sheet, const GnmRange& range, double x0,
                size_t bandCells = kPrintBandCells);

// Draws the sheet's objects (charts, pictures) that reach into the range over it, placed
// as PrintCells places the cells. On a right-to-left sheet the library sizes an object
// anchored to two cells with its last column's width where its first column's offset
// belongs (a chart came out a column narrower): it is drawn as wide as from left to
// right.
void PrintObjects(cairo_t* cr, Sheet* sheet, const GnmRange& range, double x0);

}  // namespace krv
