/*
 * Gathers xmlns: declarations from a part's root and inner elements and yields the inner ones that
 * can be repeated on the root without changing what any prefix means. Root takes the root's
 * attributes and Add each inner element's before Declarations is asked. Read turns one attribute
 * into a declaration for both.
 */
#include "XmlNamespaceHoist.h"

#include <algorithm>

namespace krv {

namespace {

// More prefixes than a drawing or chart declares.
constexpr size_t kMaxPrefixes = 32;

}  // namespace

bool TNamespaceHoist::Read(const TXmlAttribute& a, TDeclaration& d) {
    if (!a.name.starts_with("xmlns:")) return false;
    d.prefix = std::string(a.name.substr(6));
    d.name = AttributeValueText(a.value);
    d.written = std::string(a.name) + "=" + a.quote + std::string(a.value) + a.quote;
    // A prefix counts only with a non-empty name; "xml" and "xmlns" are never kept.
    return !d.prefix.empty() && !d.name.empty() && d.prefix != "xml" && d.prefix != "xmlns";
}

void TNamespaceHoist::Root(const std::vector<TXmlAttribute>& attributes) {
    for (const TXmlAttribute& a : attributes) {
        TDeclaration d;
        if (Read(a, d)) fRoot.push_back(std::move(d));
    }
}

void TNamespaceHoist::Add(const std::vector<TXmlAttribute>& attributes) {
    for (const TXmlAttribute& a : attributes) {
        TDeclaration d;
        if (!Read(a, d)) continue;
        auto same = [&](const TDeclaration& e) { return e.prefix == d.prefix; };
        const auto known = std::find_if(fInner.begin(), fInner.end(), same);
        if (known != fInner.end()) {
            // A prefix seen again keeps its first entry, and a different name marks it as a clash;
            // this still happens after 32 prefixes are held.
            known->clash |= known->name != d.name;
        } else if (fInner.size() < kMaxPrefixes) {
            fInner.push_back(std::move(d));
        }
    }
}

std::string TNamespaceHoist::Declarations() const {
    auto boundElsewhere = [](const std::vector<TDeclaration>& list, const TDeclaration& d) {
        return std::any_of(list.begin(), list.end(), [&](const TDeclaration& e) {
            // &e != &d keeps a declaration from matching itself in fInner, while any root entry
            // with its prefix or its name excludes it.
            return &e != &d && (e.prefix == d.prefix || e.name == d.name);
        });
    };
    std::string out;
    for (const TDeclaration& d : fInner)
        if (!d.clash && !boundElsewhere(fRoot, d) && !boundElsewhere(fInner, d))
            out += " " + d.written;
    return out;
}

}  // namespace krv
