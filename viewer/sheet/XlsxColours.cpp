#include "XlsxColours.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ExcelColour.h"
#include "XlsxParts.h"
#include "XmlTree.h"

namespace krv {

namespace {

constexpr size_t kMaxStylesBytes = size_t{32} << 20;
constexpr size_t kMaxThemeBytes = size_t{8} << 20;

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

void SetRgb(xmlNode* n, uint32_t rgb) {
    char text[9];
    std::snprintf(text, sizeof text, "FF%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
    xmlSetProp(n, reinterpret_cast<const xmlChar*>("rgb"), reinterpret_cast<const xmlChar*>(text));
}

// One colour element of the styles: true when it was changed.
bool ResolveColour(xmlNode* n, const TTheme& theme) {
    const std::optional<std::string> themeAttr = Attr(n, "theme"), rgbAttr = Attr(n, "rgb"),
                                     tintAttr = Attr(n, "tint");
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
            if ((*argb >> 24) == 0xFF && !tintAttr) return false;  // opaque already
            base = *argb & 0xFFFFFFu;
        }
    }
    if (!base) return false;
    SetRgb(n, TintColour(*base, tint));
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

}  // namespace

std::optional<std::vector<uint8_t>> ResolveXlsxColours(const std::vector<uint8_t>& xlsx) {
    TXlsxParts package(xlsx);
    if (!package.Ok()) return std::nullopt;
    const std::optional<std::string> book = package.Related("", "/officeDocument");
    if (!book) return std::nullopt;
    const std::optional<std::string> stylesPart = package.Related(*book, "/styles");
    if (!stylesPart) return std::nullopt;
    const std::optional<std::string> styles = package.Read(*stylesPart, kMaxStylesBytes);
    if (!styles) return std::nullopt;
    const std::optional<std::string> themePart = package.Related(*book, "/theme");
    const TTheme theme =
        ReadTheme(themePart ? package.Read(*themePart, kMaxThemeBytes) : std::nullopt);

    xmlDoc* doc = Parse(*styles);
    if (doc == nullptr) return std::nullopt;
    std::optional<std::vector<uint8_t>> out;
    if (ResolveAll(xmlDocGetRootElement(doc), theme)) {
        xmlChar* text = nullptr;
        int size = 0;
        xmlDocDumpMemoryEnc(doc, &text, &size, "UTF-8");
        if (text != nullptr && size > 0) {
            package.Replace(*stylesPart,
                            std::string(reinterpret_cast<char*>(text), static_cast<size_t>(size)));
            out = package.Save();
        }
        xmlFree(text);
    }
    xmlFreeDoc(doc);
    return out;
}

}  // namespace krv
