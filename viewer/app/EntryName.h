#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace krv {

// An archive entry's name as stored, in UTF-8: taken as UTF-8 when it is valid, else
// decoded from Shift_JIS (CP932), the code page the archives were made in without the
// UTF-8 flag. nullopt when it is neither.
std::optional<std::string> DecodeEntryName(std::string_view raw);

}  // namespace krv
