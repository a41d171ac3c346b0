#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace krv {

// Splits wire seconds (local wall clock since 1970) into calendar fields without any
// time-zone shift. False for a time outside the years 1 to 9999.
bool SplitWireTime(int64_t seconds, std::tm& out);

// Formats a wire time with a date-time pattern of the classic FormatDateTime kind:
// y yy yyyy, m mm mmm mmmm (minutes right after an hour), d dd ddd dddd ddddd dddddd,
// h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p ampm (12-hour clock for the hour before),
// '...' and "..." literal, "/" and ":" the separators, anything else literal.
// The fraction of seconds gives the milliseconds. False when the time is not a finite
// value inside the years 1 to 9999 or the text would grow unreasonably long.
//
// The work is linear in the pattern's length: every pattern character is looked at a
// bounded number of times. charge, when given, is told that work as it goes (one step per
// character looked at, one per 16 bytes written, in portions); false from it stops the
// formatting, which then fails.
bool FormatDateTimePattern(std::string_view pattern, double seconds, std::string& out,
                           const std::function<bool(uint64_t)>& charge = {});

}  // namespace krv
