/*
 * Validates and normalises numbers typed into integer and floating-point cells. Parsing goes
 * through std::from_chars after hand checks for signs and blanks. FormatGeneralFloat then rewrites
 * floats into a general form with up to 15 significant digits.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace krv {

namespace {

std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::optional<double> ReadCellFloat(const std::string& text) {
    std::string s = Trimmed(text);
    // from_chars takes no leading '+', so one is dropped here and a second, as in "++1", is
    // refused.
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    if (s.empty() || s[0] == '+') return std::nullopt;
    // Only digits, one sign, ".", and an exponent: no "inf", "nan" or hexadecimal.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // An out-of-range value makes from_chars return an error code and is refused, as are trailing
    // characters.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

std::optional<int> ReadCellInteger(const std::string& text) {
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return std::nullopt;
    const char* p = text.data() + b;
    const char* end = text.data() + text.size();
    if (*p == '+') ++p;
    // Trailing blanks are not skipped: "12 " leaves stop before end and is refused.
    if (p == end || *p == '+') return std::nullopt;
    int v = 0;
    auto [stop, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || stop != end) return std::nullopt;
    return v;
}

std::string FormatGeneralFloat(double v) {
    // This also catches -0.0, which compares equal to 0, so no "-0" comes from here.
    if (v == 0) return "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    std::string s(buf, res.ptr);  // [-]d.ddddddddddddddde[+-]xx
    bool neg = s[0] == '-';
    if (neg) s.erase(0, 1);
    size_t e = s.find('e');
    int exp = std::atoi(s.c_str() + e + 1);
    // Example: 1234.5 gives "1.23450000000000e+03", which is digits "12345" after trimming zeros,
    // with exponent 3, written as "1234.5". 100 gives digits "1", padded to "100".
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out;
    if (exp >= 15 || exp < -5) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exp);
    } else if (exp >= 0) {
        if (digits.size() <= static_cast<size_t>(exp) + 1) {
            out = digits + std::string(exp + 1 - digits.size(), '0');
        } else {
            out = digits.substr(0, exp + 1) + "." + digits.substr(exp + 1);
        }
    } else {
        // Example: 1.5e-05 gives "0." + "0000" + "15" = "0.000015".
        out = "0." + std::string(-exp - 1, '0') + digits;
    }
    return neg ? "-" + out : out;
}

std::optional<std::string> NormaliseCellNumber(const std::string& text, TInputDataType type) {
    if (type == TInputDataType::dtString) return text;
    std::string s = text;
    // find returns the first '.', so only a text whose single point is its last character loses
    // it: "3." becomes "3".
    if (type == TInputDataType::dtFloat && !s.empty() && s.find('.') == s.size() - 1) s.pop_back();
    if (s == "-") return std::string("-0");
    if (s.empty()) return s;
    if (type == TInputDataType::dtInteger) {
        std::optional<int> v = ReadCellInteger(s);
        if (!v) return std::nullopt;
        return std::to_string(*v);
    }
    std::optional<double> v = ReadCellFloat(s);
    if (!v) return std::nullopt;
    return FormatGeneralFloat(*v);
}

}  // namespace krv
