#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

// An INI text held in memory, so that a writer changes its own keys and writes every
// other line back as it was. Section and key names compare without regard to ASCII case;
// a value is the text after the first "=", exactly.
class TIniFile {
public:
    // A leading UTF-8 byte-order mark is skipped; CR LF, LF and CR end lines.
    static TIniFile Parse(std::string_view text);
    // UTF-8 with a byte-order mark, LF after every line.
    std::string Serialize() const;

    bool Has(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def = {}) const;
    // The value as an integer (decimal, "$" or "0x" hexadecimal); def when it is not one.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // Line breaks in the value are dropped: they would start new lines of the file.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);

private:
    struct TLine {
        std::string key;    // empty for a line that is not "key=value"
        std::string value;  // the value, or the whole line when key is empty
    };
    struct TSection {
        std::string name;  // empty for the lines before the first section
        std::vector<TLine> lines;
    };
    const TLine* Find(std::string_view section, std::string_view key) const;

    std::vector<TSection> fSections;
};

}  // namespace krv
