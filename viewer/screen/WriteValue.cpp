/*
 * Turns what a number or text entry hands back, or the value text of a write expression, into the
 * TSVVal1 cell that gets written. Text is first matched against a strict decimal pattern and only
 * then read with std::from_chars. Numbers become tyInt or tyDouble cells, and texts become
 * tySTRING, or tyNULL when empty.
 */
#include "WriteValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "NumberText.h"

namespace krv {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the decimal-number pattern from the start of s, 0 when there is none.
size_t DecimalLength(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    // A lone sign or "." counts no digits, so it is no number; "5." and ".5" both pass.
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const size_t first = j;
        while (j < s.size() && IsDigit(s[j])) ++j;
        if (j == first) return 0;
        i = j;
    }
    return i;
}

TSVVal1 Cell(TSVType ty, double v, std::string s) {
    TSVVal1 c;
    c.fTy = ty;
    c.fdbl = v;
    c.fstr = std::move(s);
    return c;
}

}  // namespace

bool ParseDecimal(std::string_view text, double& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // Anything after the pattern makes the lengths differ: "12 " matches 2 of 3 characters and is
    // refused.
    if (text.empty() || DecimalLength(text) != text.size()) return false;
    // std::from_chars accepts a leading '-' but not a '+', so the '+' is dropped once the pattern
    // has been checked.
    if (text.front() == '+') text.remove_prefix(1);
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    // Beyond the double range is no number either.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
    out = v;
    return true;
}

double RoundToDigits(double v, int32_t digits) {
    double r = v;
    // Out-of-range digits are clamped, so -3 acts as 0 and 20 as 15. A formatted text that does
    // not read back returns v unchanged.
    return ParseDecimal(FormatFixed(v, std::clamp(digits, 0, 15)), r) ? r : v;
}

bool WithinLimits(double v, double min, double max) {
    // NaN is refused even when both limits are absent, where the comparisons below would let it
    // through.
    if (std::isnan(v)) return false;
    return (min >= kNoLimit || v >= min) && (max >= kNoLimit || v <= max);
}

TSVVal1 NumberCell(double v) {
    // The range is checked before the conversion, which is undefined outside it.
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // Examples: 3.0 gives tyInt, while 3.5, 3e9 and NaN all fail a test and give tyDouble.
    const bool whole = v >= lo && v <= hi && v == static_cast<double>(static_cast<int32_t>(v));
    return Cell(whole ? tyInt : tyDouble, v, {});
}

TSVVal1 EntryCell(int32_t writeType, const TWriteValue& value) {
    if (writeType == 1) {
        // Text handed to a number entry writes nothing.
        if (const double* v = std::get_if<double>(&value)) return NumberCell(*v);
        return {};
    }
    if (writeType == 2) {
        std::string text;
        if (const std::string* s = std::get_if<std::string>(&value))
            text = *s;
        else if (const double* v = std::get_if<double>(&value))
            text = FormatGeneral(*v);
        // An empty text, including an empty handback, writes tyNULL with kNoValue as its number.
        const TSVType ty = text.empty() ? tyNULL : tySTRING;
        return Cell(ty, ty == tyNULL ? kNoValue : 0.0, std::move(text));
    }
    return {};
}

TSVVal1 ExpressionTextCell(const std::string& text) {
    // "'12" writes the text "12", not the number.
    if (!text.empty() && text[0] == '\'') return Cell(tySTRING, 0.0, text.substr(1));
    double v = 0;
    if (ParseDecimal(text, v)) return NumberCell(v);
    return Cell(tySTRING, 0.0, text);
}

}  // namespace krv
