#pragma once

#include <cstdint>
#include <string_view>

namespace krv {

// A whole text as a 32-bit decimal integer (blanks around it and a sign allowed); false
// when it is not one or does not fit.
bool ParseDecimal(std::string_view text, int32_t& out);

}  // namespace krv
