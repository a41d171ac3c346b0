/*
 * Converts calendar dates to and from cell texts in a TDateStyle. The short form is three
 * two-digit fields joined by the style's separator; the long form is either the Japanese masked
 * form or the style's free-text callbacks. The mask and empty-text helpers give the editor its
 * fixed shape, and DateTextFromDisplay turns the edit's blanks back into spaces. ParseStoredDate
 * reads any of these texts back through ReadFields, then falls back to the long-form callback.
 */
#include "DateText.h"

#include <cstdio>
#include <cstring>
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
    // Only blanks are trimmed; any other character, inner blanks included, fails the digit check
    // below.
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

// Characters an input mask reads as commands; a separator that is one is escaped.
std::string MaskLiteral(const std::string& sep) {
    std::string out;
    for (char c : sep) {
        // The c test keeps a NUL byte from matching the terminator that strchr also searches.
        if (c && std::strchr("AaNnXx90Dd#HhBb<>!\\[]{};", c)) out += '\\';
        out += c;
    }
    return out;
}

const std::string& SeparatorOf(const TDateStyle& style) {
    static const std::string slash = "/";
    // With an empty separator, the split in ReadFields would find it at the same position forever,
    // so "/" is used instead.
    return style.Separator.empty() ? slash : style.Separator;
}

std::optional<TCalDate> ReadFields(const std::string& text, int referenceYear,
                                   const TDateStyle& style) {
    const std::string& sep = SeparatorOf(style);
    std::string s = text;
    // The Japanese long form takes the short shape here: "2024年03月14日" reads as "2024/03/14".
    ReplaceFirst(s, kYear, sep);
    ReplaceFirst(s, kMonth, sep);
    ReplaceFirst(s, kDay, "");
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + sep.size();
    }
    // Exactly three fields are needed: "24/03" and "24/03/14/1" both fail.
    if (parts.size() != 3) return std::nullopt;
    std::optional<int> y, m, d;
    size_t yDigits = 0;
    for (size_t i = 0; i < 3; ++i) {
        const std::string& part = parts[i];
        switch (style.Order[i]) {
            case 'y':
                y = ReadPart(part, 4);
                // yDigits counts the trimmed year's digits, so "0024" stays year 24 while "24" is
                // widened below.
                if (y) yDigits = part.find_last_not_of(' ') - part.find_first_not_of(' ') + 1;
                break;
            case 'M':
                m = ReadPart(part, 2);
                break;
            default:
                d = ReadPart(part, 2);
                break;
        }
    }
    if (!y || !m || !d) return std::nullopt;
    int year = *y;
    if (yDigits <= 2) {
        // With reference year 2024 the base is 1974. "24" gives 1924, which is below the base, so
        // it becomes 2024; "80" gives 1980. Two-digit years therefore cover 1974 to 2073.
        int base = referenceYear - 50;
        year += base / 100 * 100;
        if (year < base) year += 100;
    }
    TCalDate date{year, *m, *d};
    if (!IsValidDate(date)) return std::nullopt;
    return date;
}

}  // namespace

std::string DateInputMask(TMODateFormat fmt, const TDateStyle& style) {
    if (fmt == TMODateFormat::dtShort) {
        const std::string sep = MaskLiteral(SeparatorOf(style));
        // ";_" makes "_" the mask's blank character, which DateTextFromDisplay turns back into
        // spaces.
        return "00" + sep + "00" + sep + "00;_";
    }
    return style.JapaneseLong ? "0000年00月00日;_" : std::string();
}

std::string EmptyDateText(TMODateFormat fmt, const TDateStyle& style) {
    if (fmt == TMODateFormat::dtShort) {
        const std::string& sep = SeparatorOf(style);
        // Two blanks per field match the masked form's shape with no digits.
        return "  " + sep + "  " + sep + "  ";
    }
    return style.JapaneseLong ? "    年  月  日" : std::string();
}

bool DateTextIsEmpty(const std::string& text) {
    for (char c : text)
        if (c >= '0' && c <= '9') return false;
    return true;
}

std::string FormatDateText(const TCalDate& d, TMODateFormat fmt, const TDateStyle& style) {
    char buf[64];
    if (fmt == TMODateFormat::dtShort) {
        std::string text;
        for (size_t i = 0; i < 3; ++i) {
            // Only the last two digits of the year are written: 2024 gives "24".
            const int v = style.Order[i] == 'y'   ? d.Year % 100
                          : style.Order[i] == 'M' ? d.Month
                                                  : d.Day;
            std::snprintf(buf, sizeof buf, "%02d", v);
            if (i) text += SeparatorOf(style);
            text += buf;
        }
        return text;
    }
    // A non-Japanese style without a LongText callback falls through to the Japanese form below.
    if (!style.JapaneseLong && style.LongText) return style.LongText(d);
    std::snprintf(buf, sizeof buf, "%04d%s%02d%s%02d%s", d.Year, kYear, d.Month, kMonth, d.Day,
                  kDay);
    return buf;
}

std::string DateTextFromDisplay(const std::string& display, TMODateFormat fmt,
                                const TDateStyle& style) {
    if (DateTextIsEmpty(display)) return EmptyDateText(fmt, style);
    std::string s = display;
    for (char& c : s)
        if (c == '_') c = ' ';
    return s;
}

std::optional<TCalDate> ParseStoredDate(const std::string& text, int referenceYear,
                                        const TDateStyle& style) {
    if (std::optional<TCalDate> d = ReadFields(text, referenceYear, style)) return d;
    // The long-form reader is skipped for texts without digits, since those are empty dates.
    if (style.ReadLong && !DateTextIsEmpty(text)) return style.ReadLong(text);
    return std::nullopt;
}

}  // namespace krv
