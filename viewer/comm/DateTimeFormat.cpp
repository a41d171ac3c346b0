#include "DateTimeFormat.h"

#include <charconv>
#include <cmath>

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

// Charged work is handed on in portions of this many steps.
constexpr uint64_t kChargePortion = 4096;
// Bytes of output that count as one step.
constexpr size_t kBytesPerStep = 16;

// One pass over the pattern. Every scan it makes is counted in fLooked: each pattern
// character is looked at a bounded number of times (once by the token loop or the run it
// belongs to, once more by a look-ahead for an am/pm marker, which stops at the next hour),
// so the work stays linear in the pattern's length.
class TFormatter {
public:
    TFormatter(const std::tm& tm, int ms, std::string& out,
               const std::function<bool(uint64_t)>& charge)
        : fTm(tm), fMs(ms), fOut(out), fCharge(charge) {}

    bool Run(std::string_view f, int depth) {
        // Nested date and time formats never nest further.
        if (depth > 2) return true;
        // "m" right after an hour means minutes.
        char lastToken = ' ';
        size_t i = 0;
        while (i < f.size()) {
            if (fOut.size() > kMaxOutput || !Charge(false)) return false;
            const char starter = f[i];
            char token = Upper(starter);
            if (token >= 'A' && token <= 'Z') {
                if (token == 'M' && lastToken == 'H') token = 'N';
                lastToken = token;
            }
            ++fLooked;
            size_t count = 1;  // pattern characters the token takes
            switch (token) {
                case 'Y':
                    count = RunLength(f, i);
                    if (count <= 2)
                        Number((fTm.tm_year + 1900) % 100, 2);
                    else
                        Number(fTm.tm_year + 1900, 4);
                    break;
                case 'M':
                    count = RunLength(f, i);
                    if (count <= 2)
                        Number(fTm.tm_mon + 1, static_cast<int>(count));
                    else if (count == 3)
                        fOut += kShortMonth[fTm.tm_mon];
                    else
                        fOut += kLongMonth[fTm.tm_mon];
                    break;
                case 'D':
                    count = RunLength(f, i);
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
                    count = RunLength(f, i);
                    int h = fTm.tm_hour;
                    if (TwelveHourAhead(f, i + count)) {
                        h %= 12;
                        if (h == 0) h = 12;
                    }
                    Number(h, count >= 2 ? 2 : 1);
                    break;
                }
                case 'N':
                    count = RunLength(f, i);
                    Number(fTm.tm_min, count >= 2 ? 2 : 1);
                    break;
                case 'S':
                    count = RunLength(f, i);
                    Number(fTm.tm_sec, count >= 2 ? 2 : 1);
                    break;
                case 'Z':
                    count = RunLength(f, i);
                    Number(fMs, count >= 3 ? 3 : static_cast<int>(count));
                    break;
                case 'T':
                    count = RunLength(f, i);
                    if (!Run(count == 1 ? kShortTimeFormat : kLongTimeFormat, depth + 1))
                        return false;
                    break;
                case 'C':
                    count = RunLength(f, i);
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
                    fOut += kDateSeparator;
                    break;
                case ':':
                    fOut += kTimeSeparator;
                    break;
                case '\'':
                case '"': {
                    const size_t close = f.find(starter, i + 1);
                    const size_t end = close == std::string_view::npos ? f.size() : close;
                    fLooked += end - i;
                    fOut.append(f.substr(i + 1, end - i - 1));
                    count = close == std::string_view::npos ? end - i : end - i + 1;
                    break;
                }
                default:
                    fOut += starter;
                    break;
            }
            i += count;
        }
        return fOut.size() <= kMaxOutput;
    }

    // Hands on the work not charged yet, all of it when all is set.
    bool Charge(bool all) {
        const uint64_t work = fLooked + fOut.size() / kBytesPerStep;
        const uint64_t n = work - fCharged;
        if (n == 0 || (!all && n < kChargePortion)) return true;
        fCharged = work;
        return !fCharge || fCharge(n);
    }

private:
    // The number of characters equal to f[i] from i on (at least 1).
    size_t RunLength(std::string_view f, size_t i) {
        size_t n = 1;
        while (i + n < f.size() && f[i + n] == f[i]) ++n;
        fLooked += n - 1;
        return n;
    }

    void Number(int v, int digits) {
        char buf[16];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        const auto len = static_cast<int>(res.ptr - buf);
        if (len < digits) fOut.append(static_cast<size_t>(digits - len), '0');
        fOut.append(buf, res.ptr);
    }

    // The hour is on a 12-hour clock when an am/pm marker follows before the next hour.
    // The scan ends at the next hour or marker, which the token loop reaches next: no
    // character is scanned by two of these.
    bool TwelveHourAhead(std::string_view f, size_t pos) {
        char quote = 0;
        for (size_t p = pos; p < f.size(); ++p) {
            ++fLooked;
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
        fLooked += 4;  // the longest comparison below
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
    const std::function<bool(uint64_t)>& fCharge;
    uint64_t fLooked = 0;   // pattern characters looked at
    uint64_t fCharged = 0;  // work handed to fCharge so far
};

}  // namespace

bool SplitWireTime(int64_t seconds, std::tm& out) {
    if (seconds < kMinSeconds || seconds > kMaxSeconds) return false;
    const std::time_t t = static_cast<std::time_t>(seconds);
    return gmtime_r(&t, &out) != nullptr;
}

bool FormatDateTimePattern(std::string_view pattern, double seconds, std::string& out,
                           const std::function<bool(uint64_t)>& charge) {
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
    TFormatter fmt(tm, ms, text, charge);
    if (!fmt.Run(pattern, 0) || !fmt.Charge(true)) return false;
    out = std::move(text);
    return true;
}

}  // namespace krv
