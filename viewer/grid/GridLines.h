#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// Budgets of a panel file, far beyond any real panel (a few hundred rows): the file's size
// and its number of lines. Fields past field 12 are ignored and never kept.
inline constexpr size_t kMaxGridFileBytes = size_t{4} << 20;
inline constexpr size_t kMaxGridLines = 10000;
inline constexpr size_t kGridFieldCount = 13;

// A panel file refused by its budgets; what() says why.
class TGridFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The lines of a panel file: a leading UTF-8 byte-order mark is skipped, lines end with
// LF or CR LF, and a line end at the very end adds no empty line. Throws TGridFileError
// for a file over kMaxGridFileBytes, or as soon as it has more than kMaxGridLines lines.
std::vector<std::string> SplitGridLines(std::string_view text);

// The fields of one line, split at TAB only. A field that begins with a double quote runs
// to its closing quote (TABs inside belong to it, two quotes stand for one); what follows
// the closing quote up to the next TAB is kept with it. An empty line has no fields; a
// TAB at the end adds an empty last field. At most kGridFieldCount fields are kept: the
// rest of the line is not split.
std::vector<std::string> SplitGridFields(std::string_view line);

}  // namespace krv
