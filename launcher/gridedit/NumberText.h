#pragma once

#include <optional>
#include <string>

#include "GridTypes.h"

namespace krv {

// Normalisation of a typed cell text before the grid stores it. Integer columns keep the
// plain decimal form ("007" becomes "7"); floating-point columns the general form with at
// most 15 significant digits and no trailing zeros ("3." becomes "3"). "-" alone becomes
// "-0" and an empty text stays empty. Nothing when the text does not read as a number of
// the column's kind: the editor then shows the stored text again. Text columns keep any
// text. Numbers use "." whatever the locale.
std::optional<std::string> NormaliseCellNumber(const std::string& text, TInputDataType type);

// An integer in plain decimal with an optional sign (leading blanks allowed), within the
// range of int; nothing otherwise.
std::optional<int> ReadCellInteger(const std::string& text);

// The general number format: up to 15 significant digits, no trailing zeros, "E" notation
// for exponents of 15 and above or below -5 ("1E20", "1.5E-7").
std::string FormatGeneralFloat(double v);

// Where the caret goes after a refused text was replaced by the stored one: one position
// before where it was.
inline int CaretAfterRollback(int caret) {
    return caret > 0 ? caret - 1 : 0;
}

}  // namespace krv
