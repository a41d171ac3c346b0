/*
 * Rewrites the colour elements of XLSX parts so that each one carries a plain opaque RGB value.
 * The constructor reads the theme part's colour scheme once into twelve slots, starting from the
 * standard values. Resolve parses one start tag, takes a base colour from its theme index or its
 * rgb digits, applies the tint through TintColour, and rebuilds the tag with rgb first and the
 * other attributes copied as written. The object holds only the theme slots and Resolve is const,
 * so one instance serves every part.
 */
#include "XlsxColours.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ExcelColour.h"
#include "XmlScan.h"
#include "XmlTree.h"

namespace krv {

namespace {

// The standard theme's, for workbooks without a theme part.
constexpr std::array<uint32_t, 12> kStandardTheme = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D,
                                                     0x4F81BD, 0xC0504D, 0x9BBB59, 0x8064A2,
                                                     0x4BACC6, 0xF79646, 0x0000FF, 0x800080};
// The element names of the clrScheme children, in the slot order of kStandardTheme and fTheme.
constexpr const char* kThemeNames[12] = {"lt1",     "dk1",     "lt2",     "dk2",
                                         "accent1", "accent2", "accent3", "accent4",
                                         "accent5", "accent6", "hlink",   "folHlink"};

// Hex digits only, of the given count.
std::optional<uint32_t> Hex(const std::string& s, size_t digits) {
    // Any length other than the count gives none: "FFF2CC" read for 8 digits fails, and Resolve
    // then tries it with 6.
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
        // At most 8 digits are asked for, so v fits in 32 bits.
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
}

// The colour scheme of the theme part; the standard colours for what it lacks.
std::array<uint32_t, 12> ReadTheme(const std::optional<std::string>& text) {
    std::array<uint32_t, 12> theme = kStandardTheme;
    xmlDoc* doc = text ? Parse(*text) : nullptr;
    if (doc == nullptr) return theme;
    // theme > themeElements > clrScheme > dk1 ... > srgbClr@val | sysClr@lastClr
    xmlNode* scheme = nullptr;
    // The outer loop runs its body once (root is set to null afterwards); the nesting stops at the
    // first themeElements > clrScheme it finds.
    for (xmlNode* root = xmlDocGetRootElement(doc); root && !scheme; root = nullptr)
        for (xmlNode* e = root->children; e && !scheme; e = e->next)
            if (Named(e, "themeElements"))
                for (xmlNode* c = e->children; c && !scheme; c = c->next)
                    if (Named(c, "clrScheme")) scheme = c;
    // A slot named twice is read twice, and the later readable value wins; a slot with no readable
    // colour keeps the standard one.
    for (xmlNode* slot = scheme ? scheme->children : nullptr; slot; slot = slot->next) {
        for (size_t i = 0; i < theme.size(); ++i) {
            if (!Named(slot, kThemeNames[i])) continue;
            for (xmlNode* c = slot->children; c; c = c->next) {
                std::optional<std::string> v;
                if (Named(c, "srgbClr"))
                    v = Attr(c, "val");
                else if (Named(c, "sysClr"))
                    v = Attr(c, "lastClr");
                // A value that is not six hex digits is skipped, and the slot's next child is
                // tried.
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

// Returns the first attribute of that name, with its value text as AttributeValueText gives it.
std::optional<std::string> Value(const std::vector<TXmlAttribute>& attributes,
                                 std::string_view name) {
    for (const TXmlAttribute& a : attributes)
        if (a.name == name) return AttributeValueText(a.value);
    return std::nullopt;
}

}  // namespace

TXlsxColours::TXlsxColours(const std::optional<std::string>& themePart)
    : fTheme(ReadTheme(themePart)) {}

bool TXlsxColours::IsColourElement(std::string_view localName) {
    return localName == "color" || localName == "fgColor" || localName == "bgColor" ||
           localName == "rgbColor";
}

std::optional<std::string> TXlsxColours::Resolve(std::string_view tag) const {
    const std::optional<std::vector<TXmlAttribute>> attributes = Attributes(tag);
    // A tag that does not parse into attributes is left as it is.
    if (!attributes) return std::nullopt;
    const std::optional<std::string> themeAttr = Value(*attributes, "theme"),
                                     rgbAttr = Value(*attributes, "rgb"),
                                     tintAttr = Value(*attributes, "tint");
    double tint = 0.0;
    if (tintAttr) {
        char* end = nullptr;
        tint = std::strtod(tintAttr->c_str(), &end);
        // An empty or partly numeric tint counts as 0, which means no tint.
        if (end == tintAttr->c_str() || *end != '\0') tint = 0.0;
    }
    // Six hex digits are an opaque RGB colour, eight an ARGB one whose alpha is ignored.
    std::optional<uint32_t> base;
    // theme outranks rgb: with theme="12" (out of range) or a theme that is not a number, the
    // element stays unchanged even when it has an rgb.
    if (themeAttr) {
        char* end = nullptr;
        const long i = std::strtol(themeAttr->c_str(), &end, 10);
        if (end != themeAttr->c_str() && *end == '\0' && i >= 0 &&
            i < static_cast<long>(fTheme.size()))
            base = fTheme[static_cast<size_t>(i)];
    } else if (rgbAttr) {
        if (auto argb = Hex(*rgbAttr, 8)) {
            // For example, FF00B050 with no tint is already in the form the engine reads; 00DDEBF7
            // gives the base DDEBF7 and is written as FFDDEBF7.
            if ((*argb >> 24) == 0xFF && !tintAttr) return std::nullopt;  // opaque already
            base = *argb & 0xFFFFFFu;
        } else {
            base = Hex(*rgbAttr, 6);
        }
    }
    if (!base) return std::nullopt;
    char rgb[9];
    // Nine bytes: "FF", six digits and the terminator.
    std::snprintf(rgb, sizeof rgb, "FF%06X",
                  static_cast<unsigned>(TintColour(*base, tint) & 0xFFFFFFu));

    const std::string_view name = ElementName(tag);
    std::string out = "<" + std::string(name) + " rgb=\"" + rgb + "\"";
    for (const TXmlAttribute& a : *attributes) {
        // The three colour attributes are replaced; any other attribute is copied with its own
        // quote character and raw text.
        if (a.name == "rgb" || a.name == "theme" || a.name == "tint") continue;
        out += " " + std::string(a.name) + "=" + a.quote + std::string(a.value) + a.quote;
    }
    // tag is the text inside the brackets, so a self-closing tag ends in '/', and the rebuilt tag
    // closes with "/>".
    out += tag.ends_with('/') ? "/>" : ">";
    return out;
}

}  // namespace krv
