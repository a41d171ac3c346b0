#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "AlarmRec.h"

namespace krv {

// Read marks: alarm id -> checksum of the alarm when it was read.
using TReadMarks = std::map<int64_t, int64_t>;

// Parses the read-mark file: lines of id TAB checksum (fields split at TAB only, both
// read as decimal with an optional sign; text after the digits is ignored). CR LF or LF
// end a line. The first line with fewer than two fields, or a field without digits or out
// of range, ends the reading; a later line for an id replaces the earlier one.
TReadMarks ParseReadMarks(std::string_view text);
// Reads the file; missing or unreadable gives no marks. Files over 16 MiB are cut there.
TReadMarks LoadReadMarks(const std::string& path);

// The file's text: one "id\tchecksum\r\n" line per record with fiReaded not 0.
std::string FormatReadMarks(const std::vector<const TAlarmRec1*>& records);

// The read-mark file of a server and project inside folder: server + "_" + project +
// ".read", with path separators and NUL bytes of the name turned into "_" so the name
// cannot leave the folder.
std::string ReadMarkPath(const std::string& folder, const std::string& server,
                         const std::string& project);

}  // namespace krv
