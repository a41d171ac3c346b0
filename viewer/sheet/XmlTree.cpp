/*
 * Helpers over libxml2's tree: Parse reads a text into a document, and Named, Child and Attr look
 * up elements and attribute values in it.
 */
#include "XmlTree.h"

#include <libxml/parser.h>

#include <climits>
#include <cstring>

namespace krv {

xmlDoc* Parse(const std::string& text) {
    // xmlReadMemory takes an int length, so a larger text returns null rather than a truncated
    // size.
    if (text.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    return xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

bool Named(const xmlNode* n, const char* name) {
    return n->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

xmlNode* Child(xmlNode* n, const char* name) {
    for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (Named(c, name)) return c;
    return nullptr;
}

std::optional<std::string> Attr(xmlNode* n, const char* name, const char* ns) {
    xmlChar* v = ns ? xmlGetNsProp(n, reinterpret_cast<const xmlChar*>(name),
                                   reinterpret_cast<const xmlChar*>(ns))
                    : xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    if (v == nullptr) return std::nullopt;
    // The value is copied before xmlFree releases the one libxml2 returned.
    std::string out = reinterpret_cast<const char*>(v);
    xmlFree(v);
    return out;
}

}  // namespace krv
