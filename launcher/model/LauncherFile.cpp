/*
 * Converts a TLauncherTable to the text lines of a launcher file and back, and turns lines into
 * file bytes. TableToLines writes the format tag, the four defaults and one TAB-joined line per
 * row, quoting cells that would otherwise read back differently. LinesToTable reverses this,
 * splitting each row line with SplitRowLine. LinesDiffer compares two sets of lines and ignores
 * blanks at both ends.
 */
#include "LauncherFile.h"

#include <algorithm>

namespace krv {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// A line with k TABs outside quotes splits into k + 7 fields, so four TABs, five cells, already
// give the 11 fields a row needs; an empty line gives seven empty fields.
constexpr size_t kAppendedTabs = 6;

// Line ends inside a text would break the file's lines apart: they become blanks.
std::string OneLine(const std::string& text) {
    std::string line = text;
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

// A cell as a row line can hold it: quoted when a TAB or a leading quote would change how it
// reads back.
std::string CellForLine(const std::string& cell) {
    const std::string text = OneLine(cell);
    if (text.find('\t') == std::string::npos && (text.empty() || text.front() != '"')) {
        return text;
    }
    std::string quoted = "\"";
    // Each quote is doubled: a"b becomes "a""b".
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string JoinTrimmed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) {
        text += l;
        text += "\r\n";
    }
    // Every byte up to 0x20 counts as blank, including TAB, CR and LF; UTF-8 multibyte characters
    // use bytes above 0x7F and are never trimmed.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    size_t b = 0;
    while (b < text.size() && blank(text[b])) ++b;
    size_t e = text.size();
    while (e > b && blank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

}  // namespace

std::string JoinFileLines(const std::vector<std::string>& lines) {
    std::string bytes(kBom);
    for (const std::string& l : lines) {
        bytes += l;
        bytes += "\r\n";
    }
    return bytes;
}

std::vector<std::string> SplitRowLine(std::string_view line) {
    const size_t lineEnd = line.size();
    std::string s(line);
    s.append(kAppendedTabs, '\t');
    std::vector<std::string> fields;
    size_t pos = 0;
    for (;;) {
        if (pos < s.size() && s[pos] == '"') {
            // An unclosed quote takes the rest of the line as written; the TABs appended
            // to it still separate the empty fields behind.
            std::string field;
            ++pos;
            while (pos < s.size()) {
                if (s[pos] == '"') {
                    // A doubled quote stands for one: the line "a""b" TAB c gives a"b, then c,
                    // then the appended empty fields.
                    if (pos + 1 < s.size() && s[pos + 1] == '"') {
                        field += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                if (pos >= lineEnd) break;
                field += s[pos++];
            }
            fields.push_back(std::move(field));
            if (pos >= s.size()) break;
            if (s[pos] != '\t') continue;  // text after the closing quote: a field of its own
            ++pos;
        } else {
            const size_t tab = s.find('\t', pos);
            if (tab == std::string::npos) {
                fields.push_back(s.substr(pos));
                break;
            }
            fields.push_back(s.substr(pos, tab - pos));
            pos = tab + 1;
        }
        if (pos == s.size()) {
            fields.emplace_back();  // a TAB at the very end gives one more empty field
            break;
        }
    }
    return fields;
}

std::vector<std::string> TableToLines(const TLauncherTable& table) {
    std::vector<std::string> lines;
    lines.reserve(kLauncherLines);
    lines.emplace_back(kLauncherFormatTag);
    lines.push_back(OneLine(table.server));
    lines.push_back(OneLine(table.project));
    lines.push_back(OneLine(table.user));
    lines.push_back(OneLine(table.password));
    for (const TLauncherRow& row : table.rows) {
        std::string line = CellForLine(row[0]);
        // Starting at cell 1 puts a TAB only between cells, so a row line has exactly 10 TABs
        // outside quotes and none at its end.
        for (int c = 1; c < kLauncherCells; ++c) {
            line += '\t';
            line += CellForLine(row[c]);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

bool LinesToTable(const std::vector<std::string>& lines, TLauncherTable& table,
                  std::string& error) {
    // The tag line, four defaults and sixteen row lines: 1 + 4 + 16 = 21.
    if (lines.size() < static_cast<size_t>(kLauncherLines)) {
        error = "The launcher file has " + std::to_string(lines.size()) + " lines; " +
                std::to_string(kLauncherLines) + " are needed.";
        return false;
    }
    // Filled into a local copy, so a failure on a later row leaves table untouched.
    TLauncherTable read;
    read.server = lines[1];
    read.project = lines[2];
    read.user = lines[3];
    read.password = lines[4];
    for (int r = 0; r < kLauncherRows; ++r) {
        // Row r sits on line r + 5; the message counts lines from 1, hence r + 6.
        const std::vector<std::string> fields = SplitRowLine(lines[r + 5]);
        if (fields.size() < static_cast<size_t>(kLauncherCells)) {
            error = "Line " + std::to_string(r + 6) +
                    " of the launcher file has fewer than five cells.";
            return false;
        }
        // Fields past the eleventh are dropped.
        for (int c = 0; c < kLauncherCells; ++c) read.rows[r][c] = fields[c];
    }
    table = std::move(read);
    return true;
}

bool LinesDiffer(const std::vector<std::string>& baseline,
                 const std::vector<std::string>& current) {
    // Only the ends are trimmed, so appending an empty last line makes no difference, but a
    // changed blank inside does.
    return JoinTrimmed(baseline) != JoinTrimmed(current);
}

}  // namespace krv
