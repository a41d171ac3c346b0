#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "LauncherTable.h"
#include "TextLines.h"  // SplitLines: the lines of a launcher file

namespace krv {

constexpr int kLauncherLines = 21;
constexpr const char* kLauncherFormatTag = "KRVMV1.0";

// The bytes of a launcher file: the byte-order mark, then every line followed by CR LF.
std::string JoinFileLines(const std::vector<std::string>& lines);

// The fields of a row line: six TABs are appended, then the line is cut at every TAB. A
// field that begins with a double quote is quoted text ("" stands for one quote; without a
// closing quote it runs to the end); text after the closing quote starts a field of its own.
std::vector<std::string> SplitRowLine(std::string_view line);

// The 21 lines of a table: the format tag, the four defaults, then one line per row with its
// 11 cells joined by TABs. A cell that holds a TAB or begins with a double quote is quoted so
// that it reads back unchanged; CR and LF inside a cell become blanks.
std::vector<std::string> TableToLines(const TLauncherTable& table);

// Lines 1 to 20 into a table. Fails, leaving `table` as it was, when there are fewer than 21
// lines or a row line has fewer than five cells; `error` then says why. Line 0 and lines
// after line 20 are not looked at.
bool LinesToTable(const std::vector<std::string>& lines, TLauncherTable& table, std::string& error);

// Whether two sets of lines differ once each is joined with CR LF and trimmed of characters
// up to U+0020 at both ends.
bool LinesDiffer(const std::vector<std::string>& baseline, const std::vector<std::string>& current);

}  // namespace krv
