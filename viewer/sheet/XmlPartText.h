#pragma once

#include <cstdint>
#include <string>

namespace krv {

enum class TXmlPart {
    xpXml,       // the part now holds its plain UTF-8 text
    xpNone,      // no XML (a picture, binary data): the parser never reads it as XML
    xpTooLarge,  // its contents pass maxBytes
};

// A part of a workbook package as the engine's XML parser reads it, for the byte-wise scans
// before the engine. Parts that are no XML are left as they are.
// - The parser's input unwraps a part that is a gzip stream, once: such a part is replaced
//   by its contents when they are XML.
// - UTF-16, told by its byte-order mark or its first characters as the parser tells it, is
//   converted and its declaration made to say UTF-8.
// Raises std::runtime_error, with the text a screen shows, for XML in an encoding whose
// markup is not ASCII (the scans would not see it: UCS-4, EBCDIC, UTF-7) and for UTF-16
// that is not well-formed.
TXmlPart XmlPartText(std::string& data, uint64_t maxBytes);

}  // namespace krv
