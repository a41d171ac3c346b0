#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace krv {

// Column widths as a workbook file stores them, in characters of the maximum digit
// width of the workbook's default font (Excel's unit), before the engine converts them.
struct TColumnSpan {
    int32_t first = 0, last = 0;  // columns from 0, both ends included
    double chars = 0.0;           // padding included
};

struct TSheetColumns {
    std::string name;
    // The sheet's default width: either with padding (XLSX defaultColWidth, BIFF
    // STANDARDWIDTH) or without (XLSX baseColWidth, BIFF DEFCOLWIDTH; 8 when absent).
    std::optional<double> defaultChars;
    double baseChars = 8.0;
    std::vector<TColumnSpan> spans;
};

struct TBookColumns {
    std::string fontName;  // the default font; empty when unknown
    double fontPoints = 0.0;
    std::vector<TSheetColumns> sheets;  // in the workbook's order
};

// Pixels of a stored width for the digit width of the default font in pixels (not
// rounded), as LibreOffice draws it: chars × digit width, rounded. (Excel rounds the
// digit width to whole pixels first and shows up to 5 % less.)
int32_t StoredWidthPixels(double chars, double digitWidth);
// Pixels of the default width: the stored one when there is one, else the base width in
// digits plus 5 pixels of padding and grid line, as LibreOffice draws it (8 digits of an
// 11 pt Calibri give 64 pixels, as in Excel, which rounds up to a multiple of 8 pixels).
int32_t DefaultWidthPixels(const TSheetColumns& sheet, double digitWidth);

}  // namespace krv
