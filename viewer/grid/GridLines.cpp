/*
 * Splits a panel file's text into lines, and each line into TAB-separated fields, checking the
 * budgets as it goes. Both functions work on string_views and copy each line or field only once.
 * SplitGridFields scans with one index, i, which the quoted-field loop and the TAB search both
 * move forward.
 */
#include "GridLines.h"

namespace krv {

std::vector<std::string> SplitGridLines(std::string_view text) {
    // The size is checked before any work; 4 MiB shifted right by 20 gives the 4 in the message.
    if (text.size() > kMaxGridFileBytes)
        throw TGridFileError("The panel file is larger than " +
                             std::to_string(kMaxGridFileBytes >> 20) + " MiB");
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string> lines;
    while (!text.empty()) {
        // Checked before each line is added, so exactly kMaxGridLines lines pass and the next one
        // throws.
        if (lines.size() == kMaxGridLines)
            throw TGridFileError("The panel file has more than " + std::to_string(kMaxGridLines) +
                                 " lines");
        const size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        // After a final LF, the text left is empty, which ends the loop without adding an empty
        // line.
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

std::vector<std::string> SplitGridFields(std::string_view line) {
    std::vector<std::string> fields;
    if (line.empty()) return fields;
    size_t i = 0;
    for (;;) {
        // Stops at 13 fields; the rest of the line, TABs included, is dropped.
        if (fields.size() == kGridFieldCount) break;
        std::string field;
        if (i < line.size() && line[i] == '"') {
            ++i;
            while (i < line.size()) {
                if (line[i] == '"') {
                    // A doubled quote stands for one: "a""b" gives a"b.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
        }
        // An unclosed quote leaves i at the end of the line, so no TAB is found and this field is
        // the last.
        const size_t tab = line.find('\t', i);
        field.append(
            line.substr(i, tab == std::string_view::npos ? std::string_view::npos : tab - i));
        fields.push_back(std::move(field));
        if (tab == std::string_view::npos) break;
        i = tab + 1;
    }
    return fields;
}

}  // namespace krv
