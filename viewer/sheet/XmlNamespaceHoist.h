#pragma once

#include <string>
#include <vector>

#include "XmlScan.h"

namespace krv {

// Namespace declarations of a part's inner elements, gathered to be declared on its root as
// well. The engine's reader sees a declaration only on elements whose parent it expects to
// declare namespaces: openpyxl declares "a" on each a:graphic of a drawing (and on the
// a:ln of a chart's series), so the reader drops the chart the drawing holds. Declared on
// the root too, a prefix means in the whole part what it meant within its element. Left
// where they stand: a prefix that the part binds to more than one name or that the root
// binds itself, a name that another prefix stands for too (the reader takes one prefix
// per name, and warns of another), "xml" and "xmlns", and what comes after the first 32
// prefixes.
class TNamespaceHoist {
public:
    // The root element's attributes.
    void Root(const std::vector<TXmlAttribute>& attributes);
    // An inner element's attributes.
    void Add(const std::vector<TXmlAttribute>& attributes);
    // The declarations to add to the root's start tag, each after a blank; "" when none.
    std::string Declarations() const;

private:
    struct TDeclaration {
        std::string prefix, name;  // the name as the parser gives it
        std::string written;       // the attribute as written, quotes and all
        bool clash = false;
    };
    static bool Read(const TXmlAttribute& a, TDeclaration& d);
    std::vector<TDeclaration> fRoot, fInner;
};

}  // namespace krv
