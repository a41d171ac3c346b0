#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace krv {

// UTF-8 helpers of both programs (texts inside them are UTF-8 everywhere).

// Length of the well-formed sequence at t[i] with its code point in cp; 0 when the
// bytes there are malformed (overlong forms and surrogates included).
size_t Utf8Sequence(std::string_view t, size_t i, char32_t& cp);
void AppendUtf8(std::string& out, char32_t cp);
bool IsValidUtf8(std::string_view bytes);
// Lower case of the letters that a case-insensitive file system of the projects' origin
// folds: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and full-width Latin.
char32_t FoldCaseChar(char32_t c);
// The text with those letters folded; other bytes, malformed ones included, stay.
std::string FoldCase(std::string_view utf8);

}  // namespace krv
