#include "XmlScan.h"

#include <cstdint>

#include "Utf8.h"

namespace krv {

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::optional<std::string_view> Attribute(std::string_view tag, std::string_view name,
                                          size_t* valueAt) {
    size_t i = 0;
    while (i < tag.size() && !IsXmlSpace(tag[i]) && tag[i] != '>' && tag[i] != '/') ++i;  // name
    while (i < tag.size()) {
        while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
        const size_t n0 = i;
        while (i < tag.size() && tag[i] != '=' && !IsXmlSpace(tag[i]) && tag[i] != '>' &&
               tag[i] != '/')
            ++i;
        const std::string_view attr = tag.substr(n0, i - n0);
        while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != '=') {
            if (i == n0) ++i;  // '/' or '>'
            continue;
        }
        ++i;
        while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return std::nullopt;
        const char q = tag[i++];
        const size_t v0 = i;
        while (i < tag.size() && tag[i] != q) ++i;
        if (i >= tag.size()) return std::nullopt;
        if (attr == name) {
            if (valueAt) *valueAt = v0;
            return tag.substr(v0, i - v0);
        }
        ++i;
    }
    return std::nullopt;
}

namespace {

int DigitValue(char d, bool hex) {
    if (d >= '0' && d <= '9') return d - '0';
    if (hex && d >= 'a' && d <= 'f') return d - 'a' + 10;
    if (hex && d >= 'A' && d <= 'F') return d - 'A' + 10;
    return -1;
}

// The reference at raw[at] ("&amp;", "&#65;", "&#x41;", leading zeros and all) resolved into
// out; the index of its ";", or none when it is no reference this resolves.
std::optional<size_t> Reference(std::string_view raw, size_t at, std::string& out) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [entity, ch] : kNamed) {
        if (raw.substr(at, entity.size()) == entity) {
            out += ch;
            return at + entity.size() - 1;
        }
    }
    if (raw.substr(at, 2) != "&#") return std::nullopt;
    size_t i = at + 2;
    const bool hex = i < raw.size() && raw[i] == 'x';
    if (hex) ++i;
    const size_t first = i;
    uint32_t cp = 0;
    for (; i < raw.size() && DigitValue(raw[i], hex) >= 0; ++i)
        if (cp <= 0x10FFFF)
            cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(DigitValue(raw[i], hex));
    if (i == first || i >= raw.size() || raw[i] != ';' || cp == 0 || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp < 0xE000))
        return std::nullopt;
    AppendUtf8(out, cp);
    return i;
}

}  // namespace

std::string AttributeValueText(std::string_view raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // The parser makes blanks of line ends and tabs in values.
        if (c == '\t' || c == '\r' || c == '\n') {
            out += ' ';
        } else if (const std::optional<size_t> end =
                       c == '&' ? Reference(raw, i, out) : std::nullopt) {
            i = *end;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> AttributeText(std::string_view tag, std::string_view name) {
    const std::optional<std::string_view> raw = Attribute(tag, name);
    if (!raw) return std::nullopt;
    return AttributeValueText(*raw);
}

}  // namespace krv
