#pragma once

#include <string>

namespace krv {

// A part of a workbook package as the byte-wise scans before the engine read it: true when
// it is XML (as the engine's parser detects it), its text then UTF-8. UTF-16, told by its
// byte-order mark or its first characters as the parser tells it, is converted and its
// declaration made to say UTF-8. False for a part that is no XML (a picture, binary data),
// which the parser never reads as XML. Raises std::runtime_error, with the text a screen
// shows, for XML in an encoding whose markup is not ASCII (the scans would not see it: UCS-4,
// EBCDIC, UTF-7) and for UTF-16 that is not well-formed.
bool XmlPartAsUtf8(std::string& data);

}  // namespace krv
