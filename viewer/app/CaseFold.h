#pragma once

#include <string>
#include <string_view>

#include "Utf8.h"

namespace krv {

// File names equal but for letter case.
bool SameFileName(std::string_view a, std::string_view b);

}  // namespace krv
