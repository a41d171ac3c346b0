#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

// The lines of a panel file: a leading UTF-8 byte-order mark is skipped, lines end with
// LF or CR LF, and a line end at the very end adds no empty line.
std::vector<std::string> SplitGridLines(std::string_view text);

// The fields of one line, split at TAB only. A field that begins with a double quote runs
// to its closing quote (TABs inside belong to it, two quotes stand for one); what follows
// the closing quote up to the next TAB is kept with it. An empty line has no fields; a
// TAB at the end adds an empty last field.
std::vector<std::string> SplitGridFields(std::string_view line);

}  // namespace krv
