#pragma once

#include <string>
#include <string_view>

namespace krv {

// Applies a pattern with exactly one floating conversion to x, in the manner of the
// classic Format routine: literal text, "%%", and one %[-][width][.prec] followed by
// f (fixed, 2 decimals by default), e (scientific, prec significant digits, exponent
// E+ddd), g (general, prec significant digits, 15 by default), n (fixed with ","
// thousands separators) or m (like n). "." is always the decimal separator.
// False for any other pattern (other conversions, none or two, width or precision
// over 100), so the caller can use its default.
bool FormatFloatPattern(std::string_view pattern, double x, std::string& out);

}  // namespace krv
