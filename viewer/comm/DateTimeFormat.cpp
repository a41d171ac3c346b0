#include "DateTimeFormat.h"

#include <cmath>
#include <cstdio>

namespace krv {

namespace {

// 0001-01-01 00:00:00 and 9999-12-31 23:59:59 as seconds since 1970.
constexpr int64_t kMinSeconds = -62135596800;
constexpr int64_t kMaxSeconds = 253402300799;
// A pattern is screen data: bound what it can make us allocate.
constexpr size_t kMaxOutput = 1 << 20;

// The "system settings" of this formatter: fixed, so that screens look the same
// on every machine.
constexpr const char* kShortMonth[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonth[12] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
constexpr const char* kShortDay[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDay[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr std::string_view kShortDateFormat = "yyyy/mm/dd";
constexpr std::string_view kLongDateFormat = "dddd, mmmm d, yyyy";
constexpr std::string_view kShortTimeFormat = "hh:nn";
constexpr std::string_view kLongTimeFormat = "hh:nn:ss";
constexpr std::string_view kTimeAM = "AM";
constexpr std::string_view kTimePM = "PM";
constexpr char kDateSeparator = '/';
constexpr char kTimeSeparator = ':';

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool StartsNoCase(std::string_view s, size_t pos, std::string_view word) {
    if (s.size() - pos < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Upper(s[pos + i]) != word[i]) return false;
    return true;
}

class TFormatter {
public:
    TFormatter(const std::tm& tm, int ms, std::string& out) : fTm(tm), fMs(ms), fOut(out) {}

    bool Run(std::string_view f, int depth) {
        // Nested date and time formats never nest further.
        if (depth > 2) return true;
        // "m" right after an hour means minutes.
        char lastToken = ' ';
        size_t i = 0;
        while (i < f.size()) {
            if (fOut.size() > kMaxOutput) return false;
            const char starter = f[i];
            char token = Upper(starter);
            if (token >= 'A' && token <= 'Z') {
                if (token == 'M' && lastToken == 'H') token = 'N';
                lastToken = token;
            }
            size_t count = 1;
            while (i + count < f.size() && f[i + count] == starter) ++count;
            switch (token) {
                case 'Y':
                    if (count <= 2)
                        Number((fTm.tm_year + 1900) % 100, 2);
                    else
                        Number(fTm.tm_year + 1900, 4);
                    break;
                case 'M':
                    if (count <= 2)
                        Number(fTm.tm_mon + 1, static_cast<int>(count));
                    else if (count == 3)
                        fOut += kShortMonth[fTm.tm_mon];
                    else
                        fOut += kLongMonth[fTm.tm_mon];
                    break;
                case 'D':
                    if (count <= 2)
                        Number(fTm.tm_mday, static_cast<int>(count));
                    else if (count == 3)
                        fOut += kShortDay[fTm.tm_wday];
                    else if (count == 4)
                        fOut += kLongDay[fTm.tm_wday];
                    else if (!Run(count == 5 ? kShortDateFormat : kLongDateFormat, depth + 1))
                        return false;
                    break;
                case 'H': {
                    int h = fTm.tm_hour;
                    if (TwelveHourAhead(f, i + count)) {
                        h %= 12;
                        if (h == 0) h = 12;
                    }
                    Number(h, count >= 2 ? 2 : 1);
                    break;
                }
                case 'N':
                    Number(fTm.tm_min, count >= 2 ? 2 : 1);
                    break;
                case 'S':
                    Number(fTm.tm_sec, count >= 2 ? 2 : 1);
                    break;
                case 'Z':
                    Number(fMs, count >= 3 ? 3 : static_cast<int>(count));
                    break;
                case 'T':
                    if (!Run(count == 1 ? kShortTimeFormat : kLongTimeFormat, depth + 1))
                        return false;
                    break;
                case 'C':
                    if (!Run(kShortDateFormat, depth + 1)) return false;
                    if (fTm.tm_hour != 0 || fTm.tm_min != 0 || fTm.tm_sec != 0) {
                        fOut += ' ';
                        if (!Run(kLongTimeFormat, depth + 1)) return false;
                    }
                    break;
                case 'A':
                    count = AmPm(f, i);
                    break;
                case '/':
                    count = 1;
                    fOut += kDateSeparator;
                    break;
                case ':':
                    count = 1;
                    fOut += kTimeSeparator;
                    break;
                case '\'':
                case '"': {
                    const size_t close = f.find(starter, i + 1);
                    const size_t end = close == std::string_view::npos ? f.size() : close;
                    fOut.append(f.substr(i + 1, end - i - 1));
                    count = close == std::string_view::npos ? end - i : end - i + 1;
                    break;
                }
                default:
                    count = 1;
                    fOut += starter;
                    break;
            }
            i += count;
        }
        return fOut.size() <= kMaxOutput;
    }

private:
    void Number(int v, int digits) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%0*d", digits, v);
        fOut += buf;
    }

    // The hour is on a 12-hour clock when an am/pm marker follows before the next hour.
    static bool TwelveHourAhead(std::string_view f, size_t pos) {
        char quote = 0;
        for (size_t p = pos; p < f.size(); ++p) {
            const char c = f[p];
            if (quote) {
                if (c == quote) quote = 0;
                continue;
            }
            if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == 'h' || c == 'H') {
                return false;
            } else if (c == 'a' || c == 'A') {
                return StartsNoCase(f, p, "AM/PM") || StartsNoCase(f, p, "A/P") ||
                       StartsNoCase(f, p, "AMPM");
            }
        }
        return false;
    }

    // Returns the number of pattern characters used.
    size_t AmPm(std::string_view f, size_t i) {
        const bool pm = fTm.tm_hour >= 12;
        if (StartsNoCase(f, i, "AM/PM")) {
            fOut.append(f.substr(pm ? i + 3 : i, 2));  // letter case as written
            return 5;
        }
        if (StartsNoCase(f, i, "A/P")) {
            fOut += f[pm ? i + 2 : i];
            return 3;
        }
        if (StartsNoCase(f, i, "AMPM")) {
            fOut += pm ? kTimePM : kTimeAM;
            return 4;
        }
        if (StartsNoCase(f, i, "AAAA")) {
            fOut += kLongDay[fTm.tm_wday];
            return 4;
        }
        if (StartsNoCase(f, i, "AAA")) {
            fOut += kShortDay[fTm.tm_wday];
            return 3;
        }
        fOut += f[i];
        return 1;
    }

    const std::tm& fTm;
    const int fMs;
    std::string& fOut;
};

}  // namespace

bool SplitWireTime(int64_t seconds, std::tm& out) {
    if (seconds < kMinSeconds || seconds > kMaxSeconds) return false;
    const std::time_t t = static_cast<std::time_t>(seconds);
    return gmtime_r(&t, &out) != nullptr;
}

bool FormatDateTimePattern(std::string_view pattern, double seconds, std::string& out) {
    if (!std::isfinite(seconds)) return false;
    const double whole = std::floor(seconds);
    if (whole < static_cast<double>(kMinSeconds) || whole > static_cast<double>(kMaxSeconds))
        return false;
    int64_t s = static_cast<int64_t>(whole);
    int ms = static_cast<int>(std::lround((seconds - whole) * 1000.0));
    if (ms >= 1000) {
        ++s;
        ms -= 1000;
    }
    std::tm tm{};
    if (!SplitWireTime(s, tm)) return false;
    std::string text;
    TFormatter fmt(tm, ms, text);
    if (!fmt.Run(pattern, 0)) return false;
    out = std::move(text);
    return true;
}

}  // namespace krv
