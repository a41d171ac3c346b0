#pragma once

// For sources built on the Gnumeric library (compiled with QT_NO_KEYWORDS).
#include <gnumeric.h>

namespace krv {

// Corrections of what the library makes of a workbook, applied once after it is read.
// Each function works on one sheet.

// The library's page renderer evaluates the conditional formats of every merged range's
// top-left cell without checking that there are any (its screen grid does check), which
// logs an assertion per merged range and render. Such cells get a set whose one
// condition never holds.
void GiveMergedCornersConditions(Sheet* sheet);
// True when the style equals the sheet's default one but for that set: such cells count
// as unformatted for the used range.
bool IsPlainStyle(GnmStyle const* style, GnmStyle const* plain);

}  // namespace krv
