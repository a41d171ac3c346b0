/*
 * Parses INI text into sections of lines and keeps every line, comments, blanks and lines that are
 * not key=value included, so Serialize writes the file back with only written keys changed. An
 * unnamed section holds the lines before the first header; Find never matches it. Lookups go
 * through sections in file order with ASCII case-insensitive names. A write replaces the first
 * matching key, else appends to the first matching section, else adds a new section at the end.
 */
#include "IniFile.h"

#include "IntText.h"
#include "TextLines.h"

namespace krv {

namespace {

// Upper-cases only a-z before comparing: "viewer" matches "VIEWER", while other bytes must be
// equal.
bool SameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Only spaces and tabs are trimmed.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

TIniFile TIniFile::Parse(std::string_view text) {
    TIniFile ini;
    ini.fSections.push_back({});
    for (const std::string& line : SplitLines(text)) {
        const std::string_view t = Trim(line);
        // A trimmed "[name]" line starts a section; "[]" gives an empty name, whose header is not
        // written back and whose keys are never found.
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            ini.fSections.push_back({std::string(Trim(t.substr(1, t.size() - 2))), {}});
            continue;
        }
        // The key is cut from the line before its first "=" and trimmed, the value is everything
        // after it untrimmed: "  Size = 12 " gives key "Size" and value " 12 ".
        const size_t eq = line.find('=');
        const std::string_view key = eq == std::string::npos
                                         ? std::string_view()
                                         : Trim(std::string_view(line).substr(0, eq));
        // Blank lines, ";" comments and lines without a key keep their whole text as value under
        // an empty key, and are written back unchanged.
        if (t.empty() || t.front() == ';' || key.empty()) {
            ini.fSections.back().lines.push_back({{}, line});
        } else {
            ini.fSections.back().lines.push_back({std::string(key), line.substr(eq + 1)});
        }
    }
    return ini;
}

std::string TIniFile::Serialize() const {
    std::string out = "\xEF\xBB\xBF";
    for (const TSection& s : fSections) {
        if (!s.name.empty()) out += "[" + s.name + "]\n";
        for (const TLine& l : s.lines) {
            out += l.key.empty() ? l.value : l.key + "=" + l.value;
            out += '\n';
        }
    }
    return out;
}

const TIniFile::TLine* TIniFile::Find(std::string_view section, std::string_view key) const {
    for (const TSection& s : fSections) {
        // With two sections of the same name, the first key found in file order wins.
        if (s.name.empty() || !SameAscii(s.name, section)) continue;
        for (const TLine& l : s.lines) {
            if (!l.key.empty() && SameAscii(l.key, key)) return &l;
        }
    }
    return nullptr;
}

bool TIniFile::Has(std::string_view section, std::string_view key) const {
    return Find(section, key) != nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    const TLine* l = Find(section, key);
    return l ? l->value : std::string(def);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    const TLine* l = Find(section, key);
    if (!l) return def;
    return ReadWholeInt(l->value).value_or(def);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    std::string v;
    for (char c : value) {
        if (c != '\r' && c != '\n') v += c;
    }
    // Find returns a pointer into fSections, which this non-const method may change.
    if (auto* l = const_cast<TLine*>(Find(section, key))) {
        l->value = std::move(v);
        return;
    }
    for (TSection& s : fSections) {
        if (!s.name.empty() && SameAscii(s.name, section)) {
            s.lines.push_back({std::string(key), std::move(v)});
            return;
        }
    }
    fSections.push_back({std::string(section), {{std::string(key), std::move(v)}}});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

}  // namespace krv
