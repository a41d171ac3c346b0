/*
 * Loads the project catalogue file, turns its bytes into UTF-8 lines, and splits and sorts
 * catalogue lines. ReadTrendMenu chains file checks, a size cap, DecodeText, SplitLines and a
 * header check before handing the lines over. DecodeText picks the encoding from a byte-order
 * mark. SplitQuoted is the one splitter behind both the tab-separated fields and the "/"-separated
 * paths. SortCatalogue orders whole lines by their case-folded text.
 */
#include "TrendCatalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "TextLines.h"
#include "Utf8.h"

namespace krv {

namespace {

// A catalogue file is a few hundred lines; anything far larger is not one.
constexpr std::uintmax_t kMaxMenuBytes = 16u << 20;

// Reads two-byte units; an odd trailing byte is ignored because n is size / 2. Example
// (big-endian): D8 3D DE 00 gives c = 0xD83D and d = 0xDE00, so 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600.
std::string FromUtf16(std::string_view b, bool bigEndian) {
    std::string out;
    out.reserve(b.size());
    const size_t n = b.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const auto lo = static_cast<unsigned char>(b[2 * i + (bigEndian ? 1 : 0)]);
        const auto hi = static_cast<unsigned char>(b[2 * i + (bigEndian ? 0 : 1)]);
        char32_t c = static_cast<char32_t>(hi << 8 | lo);
        // A high surrogate is combined only when the next unit is a low surrogate; otherwise it
        // falls through to the replacement below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
            const auto lo2 = static_cast<unsigned char>(b[2 * (i + 1) + (bigEndian ? 1 : 0)]);
            const auto hi2 = static_cast<unsigned char>(b[2 * (i + 1) + (bigEndian ? 0 : 1)]);
            const char32_t d = static_cast<char32_t>(hi2 << 8 | lo2);
            if (d >= 0xDC00 && d <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                ++i;
            }
        }
        // A lone low surrogate, or a high one without its partner, becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // unpaired surrogate
        AppendUtf8(out, c);
    }
    return out;
}

// Checks only the shape, never the value: optional sign, then 1 to 10 digits after trimming spaces
// and tabs. " -12\t" passes; "+", "" and "1.5" fail.
bool ParseInteger(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    return !t.empty() && t.size() <= 10 &&
           std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Example with ',': `"a""b"x,c` gives `a"bx` and `c`, since text after the closing quote is
// appended. "a," gives "a" and "". A quote never closed takes the rest of the text.
std::vector<std::string> SplitQuoted(std::string_view text, char sep) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t i = 0;
    for (;;) {
        std::string item;
        if (i < text.size() && text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        }
        // Up to the separator (after a closing quote: whatever follows it).
        const size_t end = text.find(sep, i);
        item.append(text.substr(i, end == std::string_view::npos ? text.size() - i : end - i));
        out.push_back(std::move(item));
        if (end == std::string_view::npos) break;
        i = end + 1;
        if (i == text.size()) {
            out.emplace_back();  // a trailing separator
            break;
        }
    }
    return out;
}

std::string DecodeText(std::string_view bytes) {
    // The three-byte UTF-8 mark is tested first. Without any mark, the bytes pass through
    // unchanged.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
    if (bytes.substr(0, 2) == "\xFF\xFE") return FromUtf16(bytes.substr(2), false);
    if (bytes.substr(0, 2) == "\xFE\xFF") return FromUtf16(bytes.substr(2), true);
    return std::string(bytes);
}

// Each failure returns before list is assigned, so the caller's list is only replaced on success.
bool ReadTrendMenu(const std::string& folder, std::vector<std::string>& list) {
    if (folder.empty()) return false;
    std::error_code ec;
    const std::filesystem::path path =
        std::filesystem::absolute(std::filesystem::path(folder), ec) / "SYSTEM.KRTMENU";
    // is_regular_file with an error code returns false on error, so a missing file or folder fails
    // here.
    if (ec || !std::filesystem::is_regular_file(path, ec)) return false;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // The cap is checked before the buffer is allocated, so an oversized file is never read into
    // memory.
    if (ec || size > kMaxMenuBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Resizing to the bytes actually read keeps a short read from leaving trailing zero bytes.
    bytes.resize(static_cast<size_t>(in.gcount()));
    std::vector<std::string> lines = SplitLines(DecodeText(bytes));
    // The first line is the header and must look like an integer; a file whose only line is the
    // header yields an empty list and still succeeds.
    if (lines.empty() || !ParseInteger(lines.front())) return false;
    lines.erase(lines.begin());
    list = std::move(lines);
    return true;
}

void SortCatalogue(std::vector<std::string>& lines) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(lines.size());
    // Each line is folded once up front rather than in every comparison. The line is moved into
    // the pair, leaving lines' elements to be refilled below.
    for (std::string& l : lines) keyed.emplace_back(FoldCase(l), std::move(l));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < lines.size(); ++i) lines[i] = std::move(keyed[i].second);
}

}  // namespace krv
