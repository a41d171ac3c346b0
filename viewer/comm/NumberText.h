#pragma once

#include <array>
#include <string>
#include <string_view>

namespace krv {

// Locale-independent number texts ("." is always the decimal separator).

// Shortest general form with up to 15 significant digits ("12.5", "1E20").
std::string FormatGeneral(double v);
// Fixed notation with the given number of decimals ("%.*f").
std::string FormatFixed(double v, int decimals);
// The same into out, which it replaces (reusing its storage).
void FormatFixedInto(std::string& out, double v, int decimals);
// The text of a number as an expression's result shows it: a whole number below 10^15
// without decimals, any other with two (FormatFixed).
void FormatNumberResultInto(std::string& out, double v);
// The same text written into buf when that needs no general conversion (about every
// number a screen shows); an empty view (null data) otherwise.
using TNumberResultBuffer = std::array<char, 24>;
std::string_view NumberResultChars(double v, TNumberResultBuffer& buf);
// The whole text as a number; false when it is not one.
bool ParseNumber(std::string_view text, double& out);

}  // namespace krv
