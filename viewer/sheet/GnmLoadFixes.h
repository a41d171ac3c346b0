#pragma once

// For sources built on the Gnumeric library (compiled with QT_NO_KEYWORDS).
#include <gnumeric.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "ColumnWidths.h"

namespace krv {

// Corrections of what the library makes of a workbook: some on the file before the
// library reads it, the others once after.

// What the corrections take from the file before the library reads it.
struct TLoadFixes {
    std::optional<TBookColumns> columns;  // as the file stores them
    bool xlsx = false;
};
TLoadFixes PrepareLoadFixes(const std::vector<uint8_t>& bytes, bool xlsx);
// All corrections on the workbook just read, in order: the zoom, column widths, then
// conditions of merged ranges and row heights (which depend on the widths).
void ApplyLoadFixes(Workbook* book, const TLoadFixes& fixes);

// The corrections on one sheet:

// The screens draw at 100 %: the zoom a file stores for its window goes. At another zoom
// the library sizes rows fitted to their content and general numbers fitted to their
// columns in zoomed pixels, and its page renderer lays every cell out anew, apart from
// the marks of numbers too wide for their cell (GnmPagePrint.h).
void DropZoom(Sheet* sheet);

// The library's page renderer evaluates the conditional formats of every merged range's
// top-left cell without checking that there are any (its screen grid does check), which
// logs an assertion per merged range and render. Such cells get a set whose one
// condition never holds.
void GiveMergedCornersConditions(Sheet* sheet);
// Column widths converted from what the file stores as spreadsheet programs convert them,
// for the digit width of the default font in pixels: the library draws a column
// without a stored width 81 pixels wide instead of 64, and its own conversion of XLS
// widths depends on a table of fonts (columns of LibreOffice's XLS files came out about
// 18 % too wide). Pictures and charts anchored to cells follow their cells; in XLSX
// files their offsets into a column are the points the file states (the library's reader
// keeps them as a fraction of the column's width, scaled by its own width factor, and
// moves a one-cell anchor at a column's left edge to the end of the column before, where
// a narrower column would leave the object too far right).
void ApplyColumnWidths(Sheet* sheet, const TSheetColumns& columns, double digitWidth, bool xlsx);
// Rows without a stored custom height grow to fit their content (a larger font, wrapped
// lines), as spreadsheet programs fit them when they open a file; the library keeps the
// default height. Fitting lays out every cell's text, so only the rows from the first one
// shown (the print area's, else row 1) down to about twice the height of a page are
// fitted: the screens show the first page only.
void FitRowsToContent(Sheet* sheet);
// True when the style equals the sheet's default one but for that set: such cells count
// as unformatted for the used range.
bool IsPlainStyle(GnmStyle const* style, GnmStyle const* plain);

}  // namespace krv
