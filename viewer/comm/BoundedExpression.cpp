#include "BoundedExpression.h"

#include <cstring>

namespace krv {

namespace {

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Where Lua's own scanner ends a numeral that starts at i: digits, hex digits, dots and
// exponents with their sign. Taken exactly as Lua takes it, so that a name right behind
// a numeral ("0x1goto") is seen as the name Lua sees.
size_t NumeralEnd(std::string_view s, size_t i) {
    const char* expo = "Ee";
    const char first = s[i++];
    if (first == '0' && i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
        ++i;
        expo = "Pp";
    }
    while (i < s.size()) {
        if (s[i] == expo[0] || s[i] == expo[1]) {
            ++i;
            if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        }
        if (i < s.size() && (IsHexDigit(s[i]) || s[i] == '.'))
            ++i;
        else
            break;
    }
    return i;
}

bool IsAllowedName(std::string_view name, std::span<const char* const> hostNames, uint32_t& used) {
    for (const char* word : {"and", "or", "not", "nil", "true", "false"})
        if (name == word) return true;
    for (size_t i = 0; i < hostNames.size(); ++i) {
        if (name == hostNames[i]) {
            if (i < 32) used |= uint32_t{1} << i;
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsBoundedExpression(std::string_view s, std::span<const char* const> hostNames,
                         uint32_t* used) {
    uint32_t names = 0;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        if (IsSpace(c)) {
            ++i;
        } else if (IsAlpha(c)) {
            size_t end = i + 1;
            while (end < s.size() && (IsAlpha(s[end]) || IsDigit(s[end]))) ++end;
            if (!IsAllowedName(s.substr(i, end - i), hostNames, names)) return false;
            i = end;
        } else if (IsDigit(c) || (c == '.' && IsDigit(next))) {
            i = NumeralEnd(s, i);
        } else if (c == '"' || c == '\'') {
            // A short text: an escape takes the character behind the backslash with it.
            ++i;
            for (;;) {
                if (i >= s.size() || s[i] == '\n' || s[i] == '\r') return false;
                if (s[i] == c) break;
                i += s[i] == '\\' ? 2 : 1;
            }
            ++i;
        } else if (c == '-') {
            if (next == '-') return false;  // a comment
            ++i;
        } else if (c == '.') {
            if (next != '.' || (i + 2 < s.size() && s[i + 2] == '.')) return false;
            i += 2;  // concatenation; a lone dot is a field, three are varargs
        } else if (c == '=') {
            if (next != '=') return false;  // assignment
            i += 2;
        } else if (c == '/' || c == '<' || c == '>' || c == '~') {
            // "//", "<<", "<=", ">>", ">=", "~=" or the single operator; a '=' that Lua
            // would scan apart ("/=") stays for the next round, which refuses it.
            const bool pair = (next == c && c != '~') || (next == '=' && c != '/');
            i += pair ? 2 : 1;
        } else if (std::strchr("+*%^#&|(),", c) != nullptr && c != '\0') {
            ++i;
        } else {
            return false;  // brackets, braces, ':', ';', anything else
        }
    }
    if (used) *used = names;
    return true;
}

}  // namespace krv
