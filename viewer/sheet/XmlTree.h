#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>

namespace krv {

// Reading parts of a workbook package with libxml2's tree.

// The document of an XML text, read without network access and without messages; null
// when it is not well-formed. The caller frees it with xmlFreeDoc.
xmlDoc* Parse(const std::string& text);
// An element of that local name.
bool Named(const xmlNode* n, const char* name);
// The first child element of that local name; null when none (or n is null).
xmlNode* Child(xmlNode* n, const char* name);
// An attribute's value, in the namespace given or in none; none when absent.
std::optional<std::string> Attr(xmlNode* n, const char* name, const char* ns = nullptr);

}  // namespace krv
