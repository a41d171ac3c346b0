#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

// The lines of a text file: a leading UTF-8 byte-order mark is skipped, CR LF, LF and CR
// end lines, and a line ending at the very end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace krv
