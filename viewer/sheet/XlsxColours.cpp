#include "XlsxColours.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ExcelColour.h"
#include "XlsxParts.h"
#include "XmlTree.h"

namespace krv {

namespace {

constexpr size_t kMaxStylesBytes = size_t{32} << 20;
constexpr size_t kMaxThemeBytes = size_t{8} << 20;
// As much as a whole package may unpack to.
constexpr size_t kMaxStringsBytes = size_t{64} << 20;

// Theme colours by index: lt1, dk1, lt2, dk2, accent1..6, hlink, folHlink. The standard
// theme's, for workbooks without a theme part.
using TTheme = std::array<uint32_t, 12>;
constexpr TTheme kStandardTheme = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D,
                                   0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};
constexpr const char* kThemeNames[12] = {"lt1",     "dk1",     "lt2",     "dk2",
                                         "accent1", "accent2", "accent3", "accent4",
                                         "accent5", "accent6", "hlink",   "folHlink"};

// Hex digits only, of the given count.
std::optional<uint32_t> Hex(const std::string& s, size_t digits) {
    if (s.size() != digits) return std::nullopt;
    uint32_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
}

// The colour scheme of the theme part; the standard colours for what it lacks.
TTheme ReadTheme(const std::optional<std::string>& text) {
    TTheme theme = kStandardTheme;
    xmlDoc* doc = text ? Parse(*text) : nullptr;
    if (doc == nullptr) return theme;
    // theme > themeElements > clrScheme > dk1 ... > srgbClr@val | sysClr@lastClr
    xmlNode* scheme = nullptr;
    for (xmlNode* root = xmlDocGetRootElement(doc); root && !scheme; root = nullptr)
        for (xmlNode* e = root->children; e && !scheme; e = e->next)
            if (Named(e, "themeElements"))
                for (xmlNode* c = e->children; c && !scheme; c = c->next)
                    if (Named(c, "clrScheme")) scheme = c;
    for (xmlNode* slot = scheme ? scheme->children : nullptr; slot; slot = slot->next) {
        for (size_t i = 0; i < theme.size(); ++i) {
            if (!Named(slot, kThemeNames[i])) continue;
            for (xmlNode* c = slot->children; c; c = c->next) {
                std::optional<std::string> v;
                if (Named(c, "srgbClr"))
                    v = Attr(c, "val");
                else if (Named(c, "sysClr"))
                    v = Attr(c, "lastClr");
                if (auto rgb = v ? Hex(*v, 6) : std::nullopt) {
                    theme[i] = *rgb;
                    break;
                }
            }
        }
    }
    xmlFreeDoc(doc);
    return theme;
}

// A colour as the file gives it (its attributes theme, rgb and tint) resolved to the
// opaque RGB to write instead; none when it needs no change or is no colour of these kinds
// (indexed, automatic). Six hex digits are an opaque RGB colour, eight an ARGB one whose
// alpha is ignored.
std::optional<uint32_t> Resolved(const std::optional<std::string>& themeAttr,
                                 const std::optional<std::string>& rgbAttr,
                                 const std::optional<std::string>& tintAttr, const TTheme& theme) {
    double tint = 0.0;
    if (tintAttr) {
        char* end = nullptr;
        tint = std::strtod(tintAttr->c_str(), &end);
        if (end == tintAttr->c_str() || *end != '\0') tint = 0.0;
    }
    std::optional<uint32_t> base;
    if (themeAttr) {
        char* end = nullptr;
        const long i = std::strtol(themeAttr->c_str(), &end, 10);
        if (end != themeAttr->c_str() && *end == '\0' && i >= 0 &&
            i < static_cast<long>(theme.size()))
            base = theme[static_cast<size_t>(i)];
    } else if (rgbAttr) {
        if (auto argb = Hex(*rgbAttr, 8)) {
            if ((*argb >> 24) == 0xFF && !tintAttr) return std::nullopt;  // opaque already
            base = *argb & 0xFFFFFFu;
        } else {
            base = Hex(*rgbAttr, 6);
        }
    }
    if (!base) return std::nullopt;
    return TintColour(*base, tint);
}

std::string ArgbText(uint32_t rgb) {
    char text[9];
    std::snprintf(text, sizeof text, "FF%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
    return text;
}

// One colour element of the styles: true when it was changed.
bool ResolveColour(xmlNode* n, const TTheme& theme) {
    const std::optional<uint32_t> rgb =
        Resolved(Attr(n, "theme"), Attr(n, "rgb"), Attr(n, "tint"), theme);
    if (!rgb) return false;
    xmlSetProp(n, reinterpret_cast<const xmlChar*>("rgb"),
               reinterpret_cast<const xmlChar*>(ArgbText(*rgb).c_str()));
    xmlUnsetProp(n, reinterpret_cast<const xmlChar*>("theme"));
    xmlUnsetProp(n, reinterpret_cast<const xmlChar*>("tint"));
    return true;
}

bool ResolveAll(xmlNode* n, const TTheme& theme) {
    bool changed = false;
    for (; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (Named(n, "color") || Named(n, "fgColor") || Named(n, "bgColor") || Named(n, "rgbColor"))
            changed |= ResolveColour(n, theme);
        changed |= ResolveAll(n->children, theme);
    }
    return changed;
}

// The end of the tag that starts at `at` (its '<'), quoted values skipped: the index of
// its '>'; npos when the text ends first.
size_t TagEnd(std::string_view xml, size_t at) {
    char quote = 0;
    for (size_t i = at + 1; i < xml.size(); ++i) {
        const char c = xml[i];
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

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The attributes of a start tag after its name, each as name and value (without quotes).
// False when they do not read as attributes.
struct TAttribute {
    std::string_view name, value;
    char quote;
};
bool ReadAttributes(std::string_view s, std::vector<TAttribute>& out) {
    size_t i = 0;
    for (;;) {
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (i == s.size()) return true;
        const size_t n0 = i;
        while (i < s.size() && s[i] != '=' && !IsSpace(s[i])) ++i;
        const std::string_view name = s.substr(n0, i - n0);
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (name.empty() || i == s.size() || s[i] != '=') return false;
        ++i;
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (i == s.size() || (s[i] != '"' && s[i] != '\'')) return false;
        const char quote = s[i++];
        const size_t v0 = i;
        while (i < s.size() && s[i] != quote) ++i;
        if (i == s.size()) return false;
        out.push_back({name, s.substr(v0, i - v0), quote});
        ++i;
    }
}

std::optional<std::string> Value(const std::vector<TAttribute>& attributes, std::string_view name) {
    for (const TAttribute& a : attributes)
        if (a.name == name) return std::string(a.value);
    return std::nullopt;
}

// One colour tag of the shared strings (the text between '<' and '>'), written anew with
// its colour resolved; none when it needs no change.
std::optional<std::string> ResolveColourTag(std::string_view tag, size_t nameLength,
                                            const TTheme& theme) {
    const bool selfClosing = tag.ends_with('/');
    std::vector<TAttribute> attributes;
    if (!ReadAttributes(tag.substr(nameLength, tag.size() - nameLength - (selfClosing ? 1 : 0)),
                        attributes))
        return std::nullopt;
    const std::optional<uint32_t> rgb = Resolved(
        Value(attributes, "theme"), Value(attributes, "rgb"), Value(attributes, "tint"), theme);
    if (!rgb) return std::nullopt;
    std::string out =
        "<" + std::string(tag.substr(0, nameLength)) + " rgb=\"" + ArgbText(*rgb) + "\"";
    for (const TAttribute& a : attributes) {
        if (a.name == "rgb" || a.name == "theme" || a.name == "tint") continue;
        out += " " + std::string(a.name) + "=" + a.quote + std::string(a.value) + a.quote;
    }
    out += selfClosing ? "/>" : ">";
    return out;
}

}  // namespace

std::optional<std::string> ResolveRunColours(std::string_view xml,
                                             const std::optional<std::string>& themePart) {
    const TTheme theme = ReadTheme(themePart);
    std::string out;
    size_t copied = 0;  // xml up to here is in out
    bool changed = false;
    for (size_t pos = xml.find('<'); pos != std::string_view::npos; pos = xml.find('<', pos)) {
        const std::string_view rest = xml.substr(pos);
        const std::string_view skipTo = rest.starts_with("<!--")        ? "-->"
                                        : rest.starts_with("<![CDATA[") ? "]]>"
                                                                        : "";
        if (!skipTo.empty()) {
            const size_t end = xml.find(skipTo, pos);
            if (end == std::string_view::npos) break;
            pos = end + skipTo.size();
            continue;
        }
        const size_t gt = TagEnd(xml, pos);
        if (gt == std::string_view::npos) break;
        const std::string_view tag = xml.substr(pos + 1, gt - pos - 1);
        size_t n = 0;
        while (n < tag.size() && !IsSpace(tag[n]) && tag[n] != '/') ++n;
        const std::string_view qname = tag.substr(0, n);
        const size_t colon = qname.find(':');
        const std::string_view local =
            colon == std::string_view::npos ? qname : qname.substr(colon + 1);
        if (local == "color") {
            if (const std::optional<std::string> resolved = ResolveColourTag(tag, n, theme)) {
                if (!changed) out.reserve(xml.size() + 64);
                out.append(xml.substr(copied, pos - copied));
                out += *resolved;
                copied = gt + 1;
                changed = true;
            }
        }
        pos = gt + 1;
    }
    if (!changed) return std::nullopt;
    out.append(xml.substr(copied));
    return out;
}

std::optional<std::vector<uint8_t>> ResolveXlsxColours(const std::vector<uint8_t>& xlsx) {
    TXlsxParts package(xlsx);
    if (!package.Ok()) return std::nullopt;
    const std::optional<std::string> book = package.Related("", "/officeDocument");
    if (!book) return std::nullopt;
    const std::optional<std::string> themePart = package.Related(*book, "/theme");
    const std::optional<std::string> themeXml =
        themePart ? package.Read(*themePart, kMaxThemeBytes) : std::nullopt;
    const TTheme theme = ReadTheme(themeXml);
    bool changed = false;

    const std::optional<std::string> stylesPart = package.Related(*book, "/styles");
    const std::optional<std::string> styles =
        stylesPart ? package.Read(*stylesPart, kMaxStylesBytes) : std::nullopt;
    if (xmlDoc* doc = styles ? Parse(*styles) : nullptr) {
        if (ResolveAll(xmlDocGetRootElement(doc), theme)) {
            xmlChar* text = nullptr;
            int size = 0;
            xmlDocDumpMemoryEnc(doc, &text, &size, "UTF-8");
            if (text != nullptr && size > 0) {
                package.Replace(*stylesPart, std::string(reinterpret_cast<char*>(text),
                                                         static_cast<size_t>(size)));
                changed = true;
            }
            xmlFree(text);
        }
        xmlFreeDoc(doc);
    }

    // The runs of rich texts carry their own colours.
    const std::optional<std::string> stringsPart = package.Related(*book, "/sharedStrings");
    const std::optional<std::string> strings =
        stringsPart ? package.Read(*stringsPart, kMaxStringsBytes) : std::nullopt;
    if (strings) {
        if (std::optional<std::string> resolved = ResolveRunColours(*strings, themeXml)) {
            package.Replace(*stringsPart, std::move(*resolved));
            changed = true;
        }
    }
    if (!changed) return std::nullopt;
    return package.Save();
}

}  // namespace krv
