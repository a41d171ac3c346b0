#pragma once

#include <string>
#include <string_view>

namespace krv {

// Lower-cases the letters that a case-insensitive file system of the project's origin
// folds: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and the full-width Latin
// letters. Other bytes, malformed ones included, stay as they are.
std::string FoldCase(std::string_view utf8);

// File names equal but for letter case.
bool SameFileName(std::string_view a, std::string_view b);

}  // namespace krv
