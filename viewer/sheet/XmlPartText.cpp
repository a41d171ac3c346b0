#include "XmlPartText.h"

#include <zlib.h>

#include <optional>
#include <stdexcept>
#include <string_view>

#include "Utf8.h"
#include "XmlScan.h"

namespace krv {

namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where the value of the declaration's encoding stands: its offset and length.
struct TValueAt {
    size_t at = 0, size = 0;
};
std::optional<TValueAt> DeclaredEncoding(std::string_view text) {
    if (!text.starts_with("<?xml") || text.size() < 6 || !IsXmlSpace(text[5])) return std::nullopt;
    const std::string_view decl = text.substr(0, text.find("?>"));
    const size_t key = decl.find("encoding");
    if (key == std::string_view::npos) return std::nullopt;
    size_t i = key + 8;
    while (i < decl.size() && IsXmlSpace(decl[i])) ++i;
    if (i >= decl.size() || decl[i] != '=') return std::nullopt;
    ++i;
    while (i < decl.size() && IsXmlSpace(decl[i])) ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return std::nullopt;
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
    for (std::string_view known :
         {"utf-8", "utf8", "us-ascii", "ascii", "utf-16", "utf16", "shift_jis", "euc-jp"})
        if (n == known) return true;
    for (std::string_view family : {"iso-8859-", "iso8859-", "windows-125", "cp125"})
        if (n.starts_with(family) && n.size() > family.size() &&
            n.find_first_not_of("0123456789", family.size()) == std::string::npos)
            return true;
    return false;
}

std::string Printable(std::string_view s) {
    std::string out;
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
    out.reserve(bytes.size() / 2 * 3);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        char32_t c = Unit(bytes, i, bigEndian);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = Unit(bytes, i + 2, bigEndian);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (c >= 0xD800 && c < 0xE000)
            throw std::runtime_error("the workbook cannot be read (a part is no valid UTF-16)");
        AppendUtf8(out, c);
    }
    return out;
}

// The contents of a gzip stream as the parser's input unwraps it: a header of its form
// (whose checksum it does not check), then deflated data up to the 8 bytes of the trailer.
// None when the part is no such stream. As much as inflates, when the data breaks; more
// than maxBytes when there is more.
std::optional<std::string> Gunzip(std::string_view d, uint64_t maxBytes) {
    constexpr unsigned kHeaderCrc = 0x02, kExtra = 0x04, kName = 0x08, kComment = 0x10;
    if (d.size() < 10 || d[0] != '\x1F' || d[1] != '\x8B' || d[2] != Z_DEFLATED)
        return std::nullopt;
    const auto flags = static_cast<unsigned char>(d[3]);
    if ((flags & ~0x1Fu) != 0) return std::nullopt;
    size_t at = 10;
    if (flags & kExtra) {
        if (at + 2 > d.size()) return std::nullopt;
        at += 2 + (static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8);
    }
    for (unsigned text : {kName, kComment}) {
        if ((flags & text) == 0) continue;
        const size_t end = d.find('\0', at);
        if (end == std::string_view::npos) return std::nullopt;
        at = end + 1;
    }
    if (flags & kHeaderCrc) at += 2;
    if (at > d.size() || d.size() - at < 8) return std::nullopt;
    const std::string_view deflated = d.substr(at, d.size() - at - 8);

    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw std::runtime_error("the workbook cannot be read");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = static_cast<uInt>(deflated.size());
    std::string out;
    char chunk[1 << 16];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
        if (out.size() > maxBytes) break;
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // all of it read
    }
    inflateEnd(&z);
    return out;
}

enum class TForm { fUtf8, fUtf16Le, fUtf16Be };

// The form in which a part's first bytes start XML, as the parser detects it (a byte-order
// mark, or the first characters); none when they start no XML. A prefix that ends within
// the leading blanks may still start XML (whole false). Raises for the forms refused.
std::optional<TForm> XmlForm(std::string_view d, bool whole) {
    if (d.starts_with(std::string_view("\0\0\0<", 4)) ||
        d.starts_with(std::string_view("<\0\0\0", 4)) ||
        d.starts_with(std::string_view("\0\0<\0", 4)) ||
        d.starts_with(std::string_view("\0<\0\0", 4)))
        RefuseEncoding("UCS-4");
    if (d.starts_with("\x4C\x6F\xA7\x94")) RefuseEncoding("EBCDIC");
    std::optional<bool> big;
    size_t first = 0;
    if (d.starts_with("\xFE\xFF") || d.starts_with(std::string_view("\0<\0?", 4))) {
        big = true;
    } else if (d.starts_with("\xFF\xFE") || d.starts_with(std::string_view("<\0?\0", 4))) {
        big = false;
    }
    if (big) {
        if (d[0] != '<' && d[0] != '\0') first = 2;  // the mark
        while (first + 1 < d.size() && Unit(d, first, *big) < 0x80 &&
               IsXmlSpace(static_cast<char>(Unit(d, first, *big))))
            first += 2;
        const TForm form = *big ? TForm::fUtf16Be : TForm::fUtf16Le;
        if (first + 1 >= d.size()) return whole ? std::nullopt : std::optional(form);
        if (Unit(d, first, *big) != '<') return std::nullopt;
        return form;
    }
    first = d.find_first_not_of(" \t\r\n", d.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    if (first == std::string_view::npos) return whole ? std::nullopt : std::optional(TForm::fUtf8);
    if (d[first] != '<') return std::nullopt;
    return TForm::fUtf8;
}

// The whole part as UTF-8 (converted from UTF-16, or checked for an encoding whose markup
// is ASCII); false when it is no XML.
bool XmlPartAsUtf8(std::string& data) {
    const std::optional<TForm> form = XmlForm(data, true);
    if (!form) return false;
    if (*form == TForm::fUtf8) {
        const size_t bom = std::string_view(data).starts_with("\xEF\xBB\xBF") ? 3 : 0;
        if (const auto enc = DeclaredEncoding(std::string_view(data).substr(bom))) {
            const std::string_view name = std::string_view(data).substr(bom + enc->at, enc->size);
            if (!AsciiMarkup(name)) RefuseEncoding(name);
        }
        return true;
    }
    const bool big = *form == TForm::fUtf16Be;
    const size_t mark = data[0] != '<' && data[0] != '\0' ? 2 : 0;
    data = FromUtf16(std::string_view(data).substr(mark), big);
    if (const auto enc = DeclaredEncoding(data)) data.replace(enc->at, enc->size, "UTF-8");
    return true;
}

}  // namespace

TXmlPart XmlPartText(std::string& data, uint64_t maxBytes) {
    // Pictures (.emz) are gzip streams too: only XML is unwrapped, told by its start.
    constexpr uint64_t kStart = 4096;
    if (std::optional<std::string> start = Gunzip(data, kStart)) {
        const bool whole = start->size() <= kStart;
        if (!XmlForm(*start, whole)) return TXmlPart::xpNone;
        std::string inner = whole ? std::move(*start) : *Gunzip(data, maxBytes);
        if (inner.size() > maxBytes) return TXmlPart::xpTooLarge;
        data = std::move(inner);
    }
    if (!XmlPartAsUtf8(data)) return TXmlPart::xpNone;
    return data.size() > maxBytes ? TXmlPart::xpTooLarge : TXmlPart::xpXml;
}

}  // namespace krv
