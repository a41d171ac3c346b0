/*
 * Decides from a workbook part's first bytes whether the engine's parser would read it as XML, and
 * in which encoding, and leaves XML text in UTF-8. XmlPartAsUtf8 raises for the four-byte and
 * EBCDIC starts. It converts UTF-16 with FromUtf16, told by a byte-order mark or by "<?" in
 * two-byte units, and then rewrites the declared encoding found by DeclaredEncoding. For any other
 * start it checks the declared encoding with AsciiMarkup. A part whose first non-blank character
 * is not "<" is left as it is and reported false.
 */
#include "XmlEncoding.h"

#include <optional>
#include <stdexcept>
#include <string_view>

#include "Utf8.h"

namespace krv {

namespace {

bool StartsWith(std::string_view s, std::string_view head) {
    return s.substr(0, head.size()) == head;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where the value of the declaration's encoding stands: its offset and length.
struct TValueAt {
    size_t at = 0, size = 0;
};
std::optional<TValueAt> DeclaredEncoding(std::string_view text) {
    // Only a declaration that opens the text, with a blank after "<?xml", counts; without "?>" the
    // whole text is searched. For <?xml version="1.0" encoding="UTF-16"?> the value stands at
    // offset 30 with length 6.
    if (!StartsWith(text, "<?xml") || text.size() < 6 || !IsSpace(text[5])) return std::nullopt;
    const std::string_view decl = text.substr(0, text.find("?>"));
    const size_t key = decl.find("encoding");
    if (key == std::string_view::npos) return std::nullopt;
    // 8 is the length of "encoding"; blanks may stand on both sides of "=".
    size_t i = key + 8;
    while (i < decl.size() && IsSpace(decl[i])) ++i;
    if (i >= decl.size() || decl[i] != '=') return std::nullopt;
    ++i;
    while (i < decl.size() && IsSpace(decl[i])) ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return std::nullopt;
    // The value ends at the next quote of the kind it opened with, so a double-quoted value may
    // hold single quotes.
    const size_t end = decl.find(decl[i], i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return TValueAt{i + 1, end - i - 1};
}

// Encodings whose markup is ASCII, so that every "<" the scans see is one the parser sees
// (no byte of a Shift_JIS or EUC-JP character is one of the markup's). UTF-16 on such
// bytes is refused by the parser itself.
bool AsciiMarkup(std::string_view name) {
    std::string n;
    for (char c : name) n += AsciiLower(c);
    for (std::string_view name :
         {"utf-8", "utf8", "us-ascii", "ascii", "utf-16", "utf16", "shift_jis", "euc-jp"})
        if (n == name) return true;
    // A family matches only with nothing but digits after it: "ISO-8859-1" lowercases to
    // "iso-8859-1" and passes, while "iso-8859-" alone does not.
    for (std::string_view family : {"iso-8859-", "iso8859-", "windows-125", "cp125"})
        if (StartsWith(n, family) && n.size() > family.size() &&
            n.find_first_not_of("0123456789", family.size()) == std::string::npos)
            return true;
    return false;
}

std::string Printable(std::string_view s) {
    std::string out;
    // At most 40 characters are kept, and each blank, control or non-ASCII byte is shown as "?".
    for (char c : s.substr(0, 40)) out += c > ' ' && c < 0x7F ? c : '?';
    return out;
}

[[noreturn]] void RefuseEncoding(std::string_view name) {
    throw std::runtime_error("the workbook holds a part in the encoding " + Printable(name) +
                             ", which is not accepted");
}

// The UTF-16 code unit at i (i + 1 < size).
char32_t Unit(std::string_view bytes, size_t i, bool bigEndian) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
}

std::string FromUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0)
        throw std::runtime_error("the workbook cannot be read (a part is no valid UTF-16)");
    std::string out;
    // Each two-byte unit yields at most three UTF-8 bytes, and a four-byte surrogate pair yields
    // four, so this bounds the output.
    out.reserve(bytes.size() / 2 * 3);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        char32_t c = Unit(bytes, i, bigEndian);
        // A high surrogate joins the next unit when that is a low one: 0xD83D then 0xDE00 give
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i moves past both.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = Unit(bytes, i + 2, bigEndian);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // A surrogate left over, high without its low or low alone, raises rather than being
        // written.
        if (c >= 0xD800 && c < 0xE000)
            throw std::runtime_error("the workbook cannot be read (a part is no valid UTF-16)");
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace

bool XmlPartAsUtf8(std::string& data) {
    // d views the bytes before conversion and is not read once data is replaced.
    const std::string_view d(data);
    // The parser's own detection, by the first bytes.
    if (StartsWith(d, std::string_view("\0\0\0<", 4)) ||
        StartsWith(d, std::string_view("<\0\0\0", 4)) ||
        StartsWith(d, std::string_view("\0\0<\0", 4)) ||
        StartsWith(d, std::string_view("\0<\0\0", 4)))
        RefuseEncoding("UCS-4");
    if (StartsWith(d, "\x4C\x6F\xA7\x94")) RefuseEncoding("EBCDIC");
    // Set only for UTF-16. skip is 2 when a byte-order mark precedes the text, and 0 when "<?"
    // itself tells the byte order.
    std::optional<bool> utf16BigEndian;
    size_t skip = 0;
    if (StartsWith(d, "\xFE\xFF")) {
        utf16BigEndian = true;
        skip = 2;
    } else if (StartsWith(d, "\xFF\xFE")) {
        utf16BigEndian = false;
        skip = 2;
    } else if (StartsWith(d, std::string_view("\0<\0?", 4))) {
        utf16BigEndian = true;
    } else if (StartsWith(d, std::string_view("<\0?\0", 4))) {
        utf16BigEndian = false;
    }
    if (utf16BigEndian) {
        // Markup first, after blanks, as in UTF-8 below.
        const bool big = *utf16BigEndian;
        size_t first = skip;
        // Units are read whole, so a blank is a unit below 0x80 whose low byte is a blank; the
        // loop stops before a lone trailing byte.
        while (first + 1 < d.size() && Unit(d, first, big) < 0x80 &&
               IsSpace(static_cast<char>(Unit(d, first, big))))
            first += 2;
        // After the mark and blanks the first unit must be "<"; otherwise the part is no XML and
        // stays unchanged.
        if (first + 1 >= d.size() || Unit(d, first, big) != '<') return false;
        data = FromUtf16(d.substr(skip), big);
        // The converted declaration would still name UTF-16, so its value is replaced to match the
        // UTF-8 bytes.
        if (const auto enc = DeclaredEncoding(data)) data.replace(enc->at, enc->size, "UTF-8");
    } else {
        const size_t bom = StartsWith(d, "\xEF\xBB\xBF") ? 3 : 0;
        const size_t first = d.find_first_not_of(" \t\r\n", bom);
        if (first == std::string_view::npos || d[first] != '<') return false;
        // The declaration is sought after the UTF-8 mark, so its offset is relative to bom. A part
        // with no declaration, or no encoding in it, passes.
        if (const auto enc = DeclaredEncoding(d.substr(bom))) {
            const std::string_view name = d.substr(bom + enc->at, enc->size);
            if (!AsciiMarkup(name)) RefuseEncoding(name);
        }
    }
    return true;
}

}  // namespace krv
