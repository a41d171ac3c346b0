#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "AlarmRec.h"

namespace krv {

// A wire time (seconds since 1970, local wall clock) with a date-time pattern, no
// time-zone shift; "" when it cannot be formatted.
std::string FormatAlarmTime(uint32_t seconds, const char* pattern);

// The six texts of a list item: caption 1, caption 2, "LEVEL %d, %s", occurrence time,
// information text 1, recovery time ("" while active).
std::array<std::string, 6> AlarmListTexts(const TAlarmRec1& r);

// The list's filters: only active alarms, only unread ones, and a text that must occur
// (case-sensitive) in one of the six list texts; an empty text filters nothing.
bool AlarmShown(const TAlarmRec1& r, bool onlyActive, bool onlyUnread, const std::string& text);

// The ten rows of the detail table: times, level line, captions 1-3, information 1-5.
std::array<std::string, 10> AlarmDetailRows(const TAlarmRec1& r);

// Whether a document opens in the PDF view (".pdf" in any letter case) or the player.
bool IsPdfDocument(const std::string& path);

}  // namespace krv
