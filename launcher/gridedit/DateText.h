#pragma once

#include <optional>
#include <string>

#include "CalDate.h"
#include "GridTypes.h"

namespace krv {

// Date texts of calendar cells (UTF-8). The short form is yy/MM/dd, the long form
// yyyy年MM月dd日. In the editor both are typed through an input mask whose digits are all
// optional, so that an empty date can be shown and stored.

// The editor's input mask: "00/00/00;_" or "0000年00月00日;_" (a 0 is an optional digit).
std::string DateInputMask(TMODateFormat fmt);

// The text an empty date shows: "  /  /  " or "    年  月  日".
std::string EmptyDateText(TMODateFormat fmt);

// A date text without any digit is an empty date (a masked edit left blank reads "//").
bool DateTextIsEmpty(const std::string& text);

// The cell text of a date in a column's format: "24/03/14" or "2024年03月14日".
std::string FormatDateText(const TCalDate& d, TMODateFormat fmt);

// The text a masked edit holds, as the cell keeps it: blanks become spaces, and a text
// without digits becomes the format's empty text.
std::string DateTextFromDisplay(const std::string& display, TMODateFormat fmt);

// A stored date text read back: the first 年 and 月 become "/", the first 日 is dropped, and
// the rest must read year/month/day. A year of one or two digits lies within 50 years
// before the reference year and the 49 after it. Nothing when it is not a valid date.
std::optional<TCalDate> ParseStoredDate(const std::string& text, int referenceYear);

}  // namespace krv
