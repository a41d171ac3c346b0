#pragma once

#include <cstdint>
#include <string>

namespace krv {

// The widest of the digits 0 to 9 of a font at 96 dots per inch in pixels, not rounded:
// the unit of spreadsheet column widths. About 7.4 (an 11 pt Calibri's) when the font is
// unknown.
double MaxDigitWidth(const std::string& family, double points);

}  // namespace krv
