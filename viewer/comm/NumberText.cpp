#include "NumberText.h"

#include <charconv>
#include <cmath>

namespace krv {

namespace {

std::string NonFinite(double v) {
    if (std::isnan(v)) return "NAN";
    return v > 0 ? "INF" : "-INF";
}

}  // namespace

std::string FormatGeneral(double v) {
    if (!std::isfinite(v)) return NonFinite(v);
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    std::string s(buf, res.ptr);
    // "1e+20" -> "1E20", "1.5e-07" -> "1.5E-7"
    const size_t e = s.find('e');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        const bool neg = !exp.empty() && exp[0] == '-';
        if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
        while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
        s = mant + "E" + (neg ? "-" : "") + exp;
    }
    return s;
}

std::string FormatFixed(double v, int decimals) {
    std::string s;
    FormatFixedInto(s, v, decimals);
    return s;
}

void FormatFixedInto(std::string& out, double v, int decimals) {
    if (!std::isfinite(v)) {
        out = NonFinite(v);
        return;
    }
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) {
        out = FormatGeneral(v);
        return;
    }
    const char* begin = buf;
    // No "-0.00": a negative number that rounds to zero is shown as zero.
    if (*begin == '-' && std::string_view(begin + 1, static_cast<size_t>(res.ptr - begin - 1))
                                 .find_first_not_of("0.") == std::string_view::npos) {
        ++begin;
    }
    out.assign(begin, static_cast<size_t>(res.ptr - begin));
}

bool ParseNumber(std::string_view text, double& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
    out = v;
    return true;
}

}  // namespace krv
