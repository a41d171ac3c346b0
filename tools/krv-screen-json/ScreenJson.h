#pragma once

#include <string>

#include "ScreenPage.h"

namespace krv {

// The page, its objects with all attributes, and the texts that loading it would register,
// as JSON. error, when not empty, is the message of a load that stopped early (the page then
// holds what was read before it).
std::string ScreenJson(const TScreenPage& page, const std::string& error);

}  // namespace krv
