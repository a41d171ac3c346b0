/*
 * Reads tab-separated data files and parses their fields into integers, doubles and times. ReadTsv
 * reads at most kMaxFileBytes, cuts the text into lines, skips blank and "#" lines and splits each
 * remaining line with SplitTabs. The Parse functions share ParseWhole, which accepts a field only
 * when from_chars consumes all of it. ParseTimeAt builds on ParseTime, which builds on ParseInt64
 * and ParseInt32.
 */
#include "TsvFile.h"

#include <charconv>
#include <chrono>
#include <fstream>
#include <limits>

namespace krv::test {

namespace {

constexpr std::streamsize kMaxFileBytes = 16 * 1024 * 1024;

// Empty fields are kept, so "a\t\tb" gives three fields and a line without tabs gives one. When
// find returns npos, substr takes the rest of the line and the loop ends.
TFields SplitTabs(std::string_view line) {
    TFields fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.emplace_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Empty text and trailing characters are refused, so "12x", or "1.5" read as an integer, give
    // nothing. from_chars itself takes no leading "+" and no blanks.
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::vector<TFields> ReadTsv(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    // The buffer is sized for the limit and then cut to what was actually read. A longer file is
    // cut at the limit, possibly in the middle of a line.
    std::string content(static_cast<size_t>(kMaxFileBytes), '\0');
    in.read(content.data(), kMaxFileBytes);
    content.resize(static_cast<size_t>(in.gcount()));

    std::vector<TFields> lines;
    std::string_view rest(content);
    while (!rest.empty()) {
        const size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        lines.push_back(SplitTabs(line));
    }
    return lines;
}

std::optional<int64_t> ParseInt64(std::string_view text) {
    return ParseWhole<int64_t>(text);
}

std::optional<int32_t> ParseInt32(std::string_view text) {
    return ParseWhole<int32_t>(text);
}

std::optional<double> ParseDouble(std::string_view text) {
    return ParseWhole<double>(text);
}

std::optional<int64_t> ParseTime(std::string_view text) {
    // A plain integer is taken as seconds first, so the date form is tried only on anything else.
    if (auto seconds = ParseInt64(text)) return seconds;
    // YYYY-MM-DD HH:MM:SS
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    auto y = ParseInt32(text.substr(0, 4));
    auto mo = ParseInt32(text.substr(5, 2));
    auto d = ParseInt32(text.substr(8, 2));
    auto h = ParseInt32(text.substr(11, 2));
    auto mi = ParseInt32(text.substr(14, 2));
    auto s = ParseInt32(text.substr(17, 2));
    // Hours, minutes and seconds above 23, 59 and 59 are refused here. date.ok() below refuses
    // impossible days such as the 30th of February.
    if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{year(*y), month(static_cast<unsigned>(*mo)),
                              day(static_cast<unsigned>(*d))};
    if (!date.ok()) return std::nullopt;
    const int64_t days = sys_days(date).time_since_epoch().count();
    // Example: "1970-01-02 00:00:01" gives day 1, so 1 * 86400 + 1 = 86401.
    return days * 86400 + *h * 3600 + *mi * 60 + *s;
}

std::optional<int64_t> ParseTimeAt(std::string_view text, int64_t now) {
    if (!text.starts_with("now")) return ParseTime(text);
    text.remove_prefix(3);
    auto skipBlanks = [&text] {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    };
    skipBlanks();
    if (text.empty()) return now;
    const char sign = text.front();
    if (sign != '-' && sign != '+') return std::nullopt;
    text.remove_prefix(1);
    skipBlanks();
    const auto n = ParseInt64(text);
    // The sign is handled here because from_chars refuses "+". A negative N, or one above 2^40, is
    // refused. For example, "now - 30" with now 1000 gives 970.
    if (!n || *n < 0 || *n > int64_t{1} << 40) return std::nullopt;
    return sign == '-' ? now - *n : now + *n;
}

}  // namespace krv::test
