#include "DateText.h"

#include <cstdio>
#include <vector>

namespace krv {

namespace {

constexpr const char* kYear = "年";
constexpr const char* kMonth = "月";
constexpr const char* kDay = "日";

void ReplaceFirst(std::string& s, const std::string& what, const std::string& with) {
    size_t p = s.find(what);
    if (p != std::string::npos) s.replace(p, what.size(), with);
}

// A number of 1 to maxDigits digits, blanks around it allowed.
std::optional<int> ReadPart(const std::string& part, size_t maxDigits) {
    size_t b = part.find_first_not_of(' ');
    if (b == std::string::npos) return std::nullopt;
    size_t e = part.find_last_not_of(' ');
    std::string digits = part.substr(b, e - b + 1);
    if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
    int v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

std::string DateInputMask(TMODateFormat fmt) {
    return fmt == TMODateFormat::dtShort ? "00/00/00;_" : "0000年00月00日;_";
}

std::string EmptyDateText(TMODateFormat fmt) {
    return fmt == TMODateFormat::dtShort ? "  /  /  " : "    年  月  日";
}

bool DateTextIsEmpty(const std::string& text) {
    for (char c : text)
        if (c >= '0' && c <= '9') return false;
    return true;
}

std::string FormatDateText(const TCalDate& d, TMODateFormat fmt) {
    char buf[64];
    if (fmt == TMODateFormat::dtShort)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.Year % 100, d.Month, d.Day);
    else
        std::snprintf(buf, sizeof buf, "%04d%s%02d%s%02d%s", d.Year, kYear, d.Month, kMonth, d.Day,
                      kDay);
    return buf;
}

std::string DateTextFromDisplay(const std::string& display, TMODateFormat fmt) {
    if (DateTextIsEmpty(display)) return EmptyDateText(fmt);
    std::string s = display;
    for (char& c : s)
        if (c == '_') c = ' ';
    return s;
}

std::optional<TCalDate> ParseStoredDate(const std::string& text, int referenceYear) {
    std::string s = text;
    ReplaceFirst(s, kYear, "/");
    ReplaceFirst(s, kMonth, "/");
    ReplaceFirst(s, kDay, "");
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t p = s.find('/', start);
        parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    if (parts.size() != 3) return std::nullopt;
    std::optional<int> y = ReadPart(parts[0], 4), m = ReadPart(parts[1], 2),
                       d = ReadPart(parts[2], 2);
    if (!y || !m || !d) return std::nullopt;
    int year = *y;
    size_t yDigits = parts[0].find_last_not_of(' ') - parts[0].find_first_not_of(' ') + 1;
    if (yDigits <= 2) {
        int base = referenceYear - 50;
        year += base / 100 * 100;
        if (year < base) year += 100;
    }
    TCalDate date{year, *m, *d};
    if (!IsValidDate(date)) return std::nullopt;
    return date;
}

}  // namespace krv
