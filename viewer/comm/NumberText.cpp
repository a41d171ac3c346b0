#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace krv {

namespace {

std::string NonFinite(double v) {
    if (std::isnan(v)) return "NAN";
    return v > 0 ? "INF" : "-INF";
}

// The fixed text of v with up to 4 decimals without the general conversion, for the
// values a live screen shows (every refresh formats thousands of them). Taken only when
// x = |v| * 10^decimals is below 2^40 and its fraction is at least 0.01 away from a
// rounding tie: x is then within 2^-13 of the exact product, so the integer it rounds to
// is the correctly rounded digits. False: use the general conversion.
// Inlined: both text routes below run once per live value.
[[gnu::always_inline]] inline bool FastRound(double v, int decimals, int64_t& n) {
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
    if (decimals < 0 || decimals > 4) return false;
    const double x = std::fabs(v) * kScale[decimals];
    if (!(x < 1099511627776.0)) return false;  // 2^40
    n = static_cast<int64_t>(x);               // below 2^40: a plain conversion
    const double fraction = x - static_cast<double>(n);
    if (fraction > 0.51) {
        ++n;
    } else if (fraction >= 0.49) {
        return false;
    }
    return true;
}

// Writes the fixed text of n / 10^decimals backwards, ending at p; returns its start.
[[gnu::always_inline]] inline char* WriteFixedBack(char* p, int64_t n, int decimals, bool minus) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    auto digit = [&p, &n] {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    };
    if (decimals == 2) {
        const int64_t pair = n % 100;
        n /= 100;
        p -= 2;
        p[0] = kPairs[2 * pair];
        p[1] = kPairs[2 * pair + 1];
    } else {
        for (int i = 0; i < decimals; ++i) digit();
    }
    if (decimals > 0) *--p = '.';
    while (n >= 100) {
        const int64_t pair = n % 100;
        n /= 100;
        p -= 2;
        p[0] = kPairs[2 * pair];
        p[1] = kPairs[2 * pair + 1];
    }
    if (n >= 10) {  // the last two digits from the table too
        p -= 2;
        p[0] = kPairs[2 * n];
        p[1] = kPairs[2 * n + 1];
    } else {
        *--p = static_cast<char>('0' + n);
    }
    if (minus) *--p = '-';
    return p;
}

bool FastFixed(std::string& out, double v, int decimals) {
    int64_t n = 0;
    if (!FastRound(v, decimals, n)) return false;
    // No "-0.00": a negative number that rounds to zero is shown as zero.
    const bool minus = v < 0 && n != 0;
    // The digits go straight into out, from the back: a copy from a buffer just written
    // byte by byte would stall on reading it, and so would the caller's comparison.
    static constexpr int64_t kPowers[] = {1, 10, 100, 1000, 10000};
    size_t len = (minus ? 1 : 0) + (decimals > 0 ? static_cast<size_t>(decimals) + 1 : 0) + 1;
    for (int64_t whole = n / kPowers[decimals]; whole >= 10; whole /= 10) ++len;
    out.resize(len);
    WriteFixedBack(out.data() + len, n, decimals, minus);
    return true;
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
    if (FastFixed(out, v, decimals)) return;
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

namespace {

// Whether v is below 10^15 in size, and if so whether it is whole (then shown without
// decimals) and which. Tested without a rounding call: in that range a double is whole
// exactly when it converts to an integer and back.
[[gnu::always_inline]] inline bool BelowWholeLimit(double v, bool& isWhole, long long& whole) {
    if (!(std::fabs(v) < 1e15)) return false;
    whole = static_cast<long long>(v);
    isWhole = static_cast<double>(whole) == v;
    return true;
}

}  // namespace

void FormatNumberResultInto(std::string& out, double v) {
    bool isWhole = false;
    long long whole = 0;
    if (BelowWholeLimit(v, isWhole, whole)) {
        if (isWhole) {
            // Whole numbers are the common case: the integer text is the same and cheap.
            char buf[24];
            const auto res = std::to_chars(buf, buf + sizeof buf, whole);
            out.assign(buf, res.ptr);
        } else {
            FormatFixedInto(out, v, 2);
        }
        return;
    }
    FormatFixedInto(out, v, v == std::trunc(v) ? 0 : 2);
}

std::string_view NumberResultChars(double v, TNumberResultBuffer& buf) {
    char* const end = buf.data() + buf.size();
    bool isWhole = false;
    long long whole = 0;
    if (BelowWholeLimit(v, isWhole, whole)) {
        if (isWhole) {
            const auto res = std::to_chars(buf.data(), end, whole);
            return {buf.data(), static_cast<size_t>(res.ptr - buf.data())};
        }
    } else {
        return {};  // beyond FastRound's range, NaN and infinities: the general conversion
    }
    int64_t n = 0;
    if (!FastRound(v, 2, n)) return {};
    const char* start = WriteFixedBack(end, n, 2, v < 0 && n != 0);
    return {start, static_cast<size_t>(end - start)};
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
