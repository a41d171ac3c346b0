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

std::string AttributeValueText(std::string_view raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // The parser makes blanks of line ends and tabs in values.
        if (c == '\t' || c == '\r' || c == '\n') {
            out += ' ';
            continue;
        }
        const size_t semi = c == '&' ? raw.find(';', i) : std::string_view::npos;
        if (semi == std::string_view::npos || semi - i > 12) {
            out += c;
            continue;
        }
        const std::string_view ref = raw.substr(i + 1, semi - i - 1);
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        bool done = false;
        for (const auto& [entity, ch] : kNamed) {
            if (ref == entity) {
                out += ch;
                done = true;
            }
        }
        if (!done && ref.size() > 1 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            uint32_t cp = 0;
            bool ok = !digits.empty();
            for (char d : digits) {
                const int v = d >= '0' && d <= '9'          ? d - '0'
                              : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                              : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                            : -1;
                if (v < 0 || cp > 0x10FFFF) {
                    ok = false;
                    break;
                }
                cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(v);
            }
            if (ok && cp > 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp < 0xE000)) {
                AppendUtf8(out, cp);
                done = true;
            }
        }
        if (done) {
            i = semi;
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
