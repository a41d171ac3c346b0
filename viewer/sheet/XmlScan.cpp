/*
 * Scans XML markup as plain text. TagEnd finds where a tag stops, ElementName and LocalName read
 * its name, and NextAttribute steps through name="value" pairs. Attribute uses those steps for a
 * lenient first match and Attributes for a strict read of all pairs. AttributeValueText turns a
 * written value into the parser's text, resolving references with Reference, and AttributeText
 * joins the two.
 */
#include "XmlScan.h"

#include <cstdint>

#include "Utf8.h"

namespace krv {

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t TagEnd(std::string_view xml, size_t at) {
    char quote = 0;
    for (size_t i = at + 1; i < xml.size(); ++i) {
        const char c = xml[i];
        // A "<" met before the end, quoted or not, ends the quote handling: the result is the
        // first ">" after at. For <a b="x>y"> at 0, the ">" inside quotes is skipped and 10 is
        // returned.
        if (c == '<') return xml.find('>', at + 1);
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string_view ElementName(std::string_view tag) {
    size_t n = 0;
    while (n < tag.size() && !IsXmlSpace(tag[n]) && tag[n] != '/' && tag[n] != '>') ++n;
    return tag.substr(0, n);
}

std::string_view LocalName(std::string_view qname) {
    const size_t colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

namespace {

enum class TStep {
    tsAttribute,  // one read, i past it
    tsSkipped,    // no attribute stands there (a name without a value, a "/"): i past it
    tsBroken,     // a value without quotes or without its end
    tsEnd,
};

// The attribute at tag[i], blanks before it skipped.
TStep NextAttribute(std::string_view tag, size_t& i, TXmlAttribute& a) {
    while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
    if (i >= tag.size()) return TStep::tsEnd;
    const size_t n0 = i;
    while (i < tag.size() && tag[i] != '=' && !IsXmlSpace(tag[i]) && tag[i] != '>' && tag[i] != '/')
        ++i;
    a.name = tag.substr(n0, i - n0);
    while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') {
        // No name was read, so i steps over the "/" or ">" to keep the callers' loops moving.
        if (i == n0) ++i;  // '/' or '>'
        return TStep::tsSkipped;
    }
    ++i;
    while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
    // Only quoted values are read, and a value ends at the first matching quote.
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return TStep::tsBroken;
    a.quote = tag[i++];
    const size_t v0 = i;
    while (i < tag.size() && tag[i] != a.quote) ++i;
    if (i >= tag.size()) return TStep::tsBroken;
    a.value = tag.substr(v0, i - v0);
    ++i;
    return TStep::tsAttribute;
}

}  // namespace

std::optional<std::string_view> Attribute(std::string_view tag, std::string_view name,
                                          size_t* valueAt) {
    size_t i = ElementName(tag).size();
    TXmlAttribute a;
    for (;;) {
        switch (NextAttribute(tag, i, a)) {
            case TStep::tsAttribute:
                // break leaves the switch, not the loop, so the scan goes on to the next
                // attribute.
                if (a.name != name) break;
                // a.value views tag, so its offset is the pointer difference.
                if (valueAt) *valueAt = static_cast<size_t>(a.value.data() - tag.data());
                return a.value;
            case TStep::tsSkipped:
                break;
            case TStep::tsBroken:
            case TStep::tsEnd:
                return std::nullopt;
        }
    }
}

std::optional<std::vector<TXmlAttribute>> Attributes(std::string_view tag) {
    std::string_view rest = tag.substr(ElementName(tag).size());
    // The "/" of an empty-element tag is dropped first. Any other "/", a name without a value or
    // an empty name makes the whole result none.
    if (rest.ends_with('/')) rest.remove_suffix(1);
    std::vector<TXmlAttribute> out;
    size_t i = 0;
    TXmlAttribute a;
    for (;;) {
        const TStep step = NextAttribute(rest, i, a);
        if (step == TStep::tsEnd) return out;
        if (step != TStep::tsAttribute || a.name.empty()) return std::nullopt;
        out.push_back(a);
    }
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
    // Only a lowercase "x" marks hexadecimal: "&#x41;" gives 'A' and returns 5, the index of its
    // ";".
    const bool hex = i < raw.size() && raw[i] == 'x';
    if (hex) ++i;
    const size_t first = i;
    uint32_t cp = 0;
    // Digits past 0x10FFFF are still consumed but no longer accumulated, so long runs cannot wrap
    // cp; the largest step, 0x10FFFF * 16 + 15, fits in 32 bits.
    for (; i < raw.size() && DigitValue(raw[i], hex) >= 0; ++i)
        if (cp <= 0x10FFFF)
            cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(DigitValue(raw[i], hex));
    // No digits, no ";", zero, a surrogate or a value beyond 0x10FFFF leaves the reference
    // unresolved, and nothing is appended.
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
