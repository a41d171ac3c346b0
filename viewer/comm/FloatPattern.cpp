/*
 * Formats one number with a printf-like pattern holding exactly one conversion (f, e, g, n or m,
 * either case) with an optional '-' flag, width and precision of at most 100; "%%" gives a percent
 * sign and other characters copy through. FormatFloatPattern parses the pattern, Convert picks the
 * text form, and padding to the width comes afterwards. A malformed conversion, a second one, or
 * none makes it fail and leaves out unchanged.
 */
#include "FloatPattern.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "NumberText.h"

namespace krv {

namespace {

constexpr int kMaxWidthOrPrecision = 100;

struct TConversion {
    bool left = false;
    int width = 0;
    int prec = -1;  // none given
    char conv = 0;  // lower case
};

// Reads digits at pos; false when there are more than the limit allows.
bool ReadNumber(std::string_view p, size_t& pos, int& out) {
    int v = 0;
    while (pos < p.size() && p[pos] >= '0' && p[pos] <= '9') {
        v = v * 10 + (p[pos] - '0');
        // Checked after each digit, so v stays small and cannot overflow; a width of 101 fails at
        // its third digit.
        if (v > kMaxWidthOrPrecision) return false;
        ++pos;
    }
    out = v;
    return true;
}

std::string NonFinite(double v) {
    if (std::isnan(v)) return "NAN";
    return v > 0 ? "INF" : "-INF";
}

// Splits "d.ddde+XX" into the mantissa and the exponent.
void SplitExponent(const std::string& s, std::string& mant, int& exp) {
    const size_t e = s.find('e');
    mant = s.substr(0, e);
    exp = e == std::string::npos ? 0 : std::atoi(s.c_str() + e + 1);
}

std::string Scientific(double v, int digits) {
    if (!std::isfinite(v)) return NonFinite(v);
    char buf[256];
    // Precision counts significant digits with one before the point: 15 digits give 14 decimals, 0
    // or 1 give none.
    const int decimals = digits > 1 ? digits - 1 : 0;
    const auto res =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, decimals);
    std::string mant;
    int exp = 0;
    SplitExponent(std::string(buf, res.ptr), mant, exp);
    char tail[16];
    // The exponent gets a sign and at least three digits: "1.5e-07" becomes "1.5E-007".
    std::snprintf(tail, sizeof tail, "E%c%03d", exp < 0 ? '-' : '+', std::abs(exp));
    return mant + tail;
}

std::string General(double v, int digits) {
    if (!std::isfinite(v)) return NonFinite(v);
    if (digits < 1) digits = 1;
    char buf[256];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
    std::string s(buf, res.ptr);
    if (s.find('e') == std::string::npos) return s;
    // Same exponent form as the other number texts: "1E20", "1.5E-7".
    std::string mant;
    int exp = 0;
    SplitExponent(s, mant, exp);
    // Example: "1e+20" from to_chars becomes "1E20".
    return mant + "E" + std::to_string(exp);
}

std::string Grouped(const std::string& fixed) {
    const size_t start = (!fixed.empty() && fixed[0] == '-') ? 1 : 0;
    size_t end = fixed.find('.');
    if (end == std::string::npos) end = fixed.size();
    if (fixed.find_first_not_of("0123456789", start) < end) return fixed;  // NAN, INF
    std::string out = fixed.substr(0, start);
    for (size_t i = start; i < end; ++i) {
        // A comma goes before each digit whose distance to the point is a multiple of three:
        // "-1234567.50" becomes "-1,234,567.50".
        if (i > start && (end - i) % 3 == 0) out += ',';
        out += fixed[i];
    }
    out.append(fixed, end, std::string::npos);
    return out;
}

std::string Convert(const TConversion& cv, double x) {
    switch (cv.conv) {
        case 'f':
            // Without a precision, f, n and m use 2 decimals, and e and g use 15 significant
            // digits.
            return FormatFixed(x, cv.prec < 0 ? 2 : cv.prec);
        case 'n':
        case 'm':
            return Grouped(FormatFixed(x, cv.prec < 0 ? 2 : cv.prec));
        case 'e':
            return Scientific(x, cv.prec < 0 ? 15 : cv.prec);
        default:
            return General(x, cv.prec < 0 ? 15 : cv.prec);
    }
}

}  // namespace

bool FormatFloatPattern(std::string_view pattern, double x, std::string& out) {
    std::string text;
    int conversions = 0;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i++];
        if (c != '%') {
            text += c;
            continue;
        }
        if (i < pattern.size() && pattern[i] == '%') {
            text += '%';
            ++i;
            continue;
        }
        TConversion cv;
        if (i < pattern.size() && pattern[i] == '-') {
            cv.left = true;
            ++i;
        }
        if (!ReadNumber(pattern, i, cv.width)) return false;
        if (i < pattern.size() && pattern[i] == '.') {
            ++i;
            if (!ReadNumber(pattern, i, cv.prec)) return false;
        }
        if (i >= pattern.size()) return false;
        // OR with 0x20 lowers letters, so 'F' and 'f' are the same conversion.
        const char conv = static_cast<char>(pattern[i] | 0x20);
        if (conv != 'f' && conv != 'e' && conv != 'g' && conv != 'n' && conv != 'm') return false;
        ++i;
        cv.conv = conv;
        if (++conversions > 1) return false;
        std::string field = Convert(cv, x);
        // The field is padded with spaces, on the right when '-' was given; a field wider than the
        // width stays whole.
        if (field.size() < static_cast<size_t>(cv.width)) {
            const std::string pad(static_cast<size_t>(cv.width) - field.size(), ' ');
            field = cv.left ? field + pad : pad + field;
        }
        text += field;
    }
    // A pattern of literals alone has no conversion and fails here.
    if (conversions != 1) return false;
    out = std::move(text);
    return true;
}

}  // namespace krv
