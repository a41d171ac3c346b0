/*
 * Builds indented JSON text in one string as the calls arrive. Each Begin call pushes, and Close
 * pops, one entry on two parallel stacks that record whether the open container has an element yet
 * and whether it stays on one line. BeforeValue reads the top of both to write the comma and the
 * line break before each value, and fAfterKey lets the value just after a Key skip both. Callers
 * pair each Begin with its matching End and give a Key before each value inside an object.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace krv {

// Indents two spaces per open container; Close pops before calling it, so a closing bracket sits
// at its parent's depth.
void TJsonWriter::NewLine() {
    fOut += '\n';
    fOut.append(2 * fHasItem.size(), ' ');
}

// A value after a key joins the key's line; the first element of a container gets no comma, inline
// containers use ", " and no line break, and a value outside any container gets neither.
void TJsonWriter::BeforeValue() {
    if (fAfterKey) {
        fAfterKey = false;
        return;
    }
    if (fHasItem.empty()) return;
    if (fHasItem.back()) fOut += fInline.back() ? ", " : ",";
    fHasItem.back() = true;
    if (!fInline.back()) NewLine();
}

TJsonWriter& TJsonWriter::BeginObject() {
    BeforeValue();
    fOut += '{';
    fHasItem.push_back(false);
    fInline.push_back(false);
    return *this;
}

TJsonWriter& TJsonWriter::EndObject() {
    Close('}');
    return *this;
}

TJsonWriter& TJsonWriter::BeginArray() {
    BeforeValue();
    fOut += '[';
    fHasItem.push_back(false);
    fInline.push_back(false);
    return *this;
}

TJsonWriter& TJsonWriter::BeginInlineArray() {
    BeforeValue();
    fOut += '[';
    fHasItem.push_back(false);
    fInline.push_back(true);
    return *this;
}

TJsonWriter& TJsonWriter::EndArray() {
    Close(']');
    return *this;
}

void TJsonWriter::Close(char bracket) {
    // An empty container closes at once as "{}" or "[]".
    const bool had = fHasItem.back();
    const bool oneLine = fInline.back();
    fHasItem.pop_back();
    fInline.pop_back();
    if (had && !oneLine) NewLine();
    fOut += bracket;
}

TJsonWriter& TJsonWriter::Key(std::string_view key) {
    BeforeValue();
    Quoted(key);
    fOut += ": ";
    fAfterKey = true;
    return *this;
}

TJsonWriter& TJsonWriter::String(std::string_view s) {
    BeforeValue();
    Quoted(s);
    return *this;
}

void TJsonWriter::Quoted(std::string_view s) {
    fOut += '"';
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                fOut += "\\\"";
                break;
            case '\\':
                fOut += "\\\\";
                break;
            case '\n':
                fOut += "\\n";
                break;
            case '\r':
                fOut += "\\r";
                break;
            case '\t':
                fOut += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    fOut += buf;
                } else {
                    fOut += ch;
                }
        }
    }
    fOut += '"';
}

TJsonWriter& TJsonWriter::Int(int64_t v) {
    BeforeValue();
    fOut += std::to_string(v);
    return *this;
}

// JSON has no NaN or infinity, so these become null; to_chars writes the shortest text that reads
// back as the same float, with no locale involved.
TJsonWriter& TJsonWriter::Float(float v) {
    if (!std::isfinite(v)) return Null();
    BeforeValue();
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    fOut.append(buf, r.ptr);
    return *this;
}

TJsonWriter& TJsonWriter::Bool(bool v) {
    BeforeValue();
    fOut += v ? "true" : "false";
    return *this;
}

TJsonWriter& TJsonWriter::Null() {
    BeforeValue();
    fOut += "null";
    return *this;
}

// The value 0xFF102030 becomes the string "0xFF102030"; the 16-byte buffer holds its 10 characters
// and the terminator.
TJsonWriter& TJsonWriter::Color(uint32_t argb) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", argb);
    return String(buf);
}

}  // namespace krv
