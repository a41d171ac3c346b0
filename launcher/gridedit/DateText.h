#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "CalDate.h"
#include "GridTypes.h"

namespace krv {

// How the locale writes a date in a calendar cell. The short form is always three fields of
// two digits (an input mask needs one fixed shape) in the locale's order, joined by its
// separator. The long form is the Japanese year-month-day form with its mask; elsewhere it is
// the locale's long date as free text, which only the GUI can write and read (month and day
// names), so it hands those two steps in. The defaults are the Japanese forms.
struct TDateStyle {
    std::array<char, 3> Order{'y', 'M', 'd'};  // fields of the short form, in order
    std::string Separator = "/";
    bool JapaneseLong = true;
    std::function<std::string(const TCalDate&)> LongText;
    std::function<std::optional<TCalDate>(const std::string&)> ReadLong;
};

// Date texts of calendar cells (UTF-8): "24/03/14" and "2024年03月14日" in the default style,
// "03/14/24" and "Thursday, March 14, 2024" in a US English one. In the editor both masked
// forms are typed through an input mask whose digits are all optional, so that an empty date
// can be shown and stored.

// The editor's input mask: "00/00/00;_" or "0000年00月00日;_" (a 0 is an optional digit);
// none for a free-text long date.
std::string DateInputMask(TMODateFormat fmt, const TDateStyle& style = {});

// The text an empty date shows: "  /  /  " or "    年  月  日"; empty for a free-text long date.
std::string EmptyDateText(TMODateFormat fmt, const TDateStyle& style = {});

// A date text without any digit is an empty date (a masked edit left blank reads "//").
bool DateTextIsEmpty(const std::string& text);

// The cell text of a date in a column's format.
std::string FormatDateText(const TCalDate& d, TMODateFormat fmt, const TDateStyle& style = {});

// The text a masked edit holds, as the cell keeps it: blanks become spaces, and a text
// without digits becomes the format's empty text.
std::string DateTextFromDisplay(const std::string& display, TMODateFormat fmt,
                                const TDateStyle& style = {});

// A stored date text read back: the first 年 and 月 become the separator, the first 日 is
// dropped, and the rest must read as the style's three fields in its order; failing that, the
// style's long form is tried. A year of one or two digits lies within 50 years before the
// reference year and the 49 after it. Nothing when it is not a valid date.
std::optional<TCalDate> ParseStoredDate(const std::string& text, int referenceYear,
                                        const TDateStyle& style = {});

}  // namespace krv
