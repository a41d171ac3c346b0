#pragma once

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
// The whole text as a number; false when it is not one.
bool ParseNumber(std::string_view text, double& out);

}  // namespace krv
