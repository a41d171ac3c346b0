/*
 * Reads and writes the read-mark file. LoadReadMarks reads up to 16 MiB and hands the text to
 * ParseReadMarks, which builds the id-to-checksum map. FormatReadMarks writes lines for the
 * records marked read, and ReadMarkPath names one file per server and project.
 */
#include "ReadMarks.h"

#include <charconv>
#include <fstream>

namespace krv {

namespace {

constexpr size_t kMaxMarkFile = size_t{16} << 20;

// The leading decimal number of a field (optional sign); false without digits.
bool LeadingInt64(std::string_view f, int64_t& v) {
    const char* b = f.data();
    const char* e = f.data() + f.size();
    // from_chars accepts '-' but not '+', so a plus is skipped here: "+12x" gives 12.
    if (b != e && *b == '+') ++b;
    const auto [p, ec] = std::from_chars(b, e, v);
    return ec == std::errc() && p != b;
}

}  // namespace

TReadMarks ParseReadMarks(std::string_view text) {
    TReadMarks marks;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t tab = line.find('\t');
        // A line without a TAB, even a blank one in the middle, ends the reading, so marks after
        // it are not read.
        if (tab == std::string_view::npos) break;
        std::string_view second = line.substr(tab + 1);
        // The second field runs only up to the next TAB, so third and later fields are ignored.
        second = second.substr(0, second.find('\t'));
        int64_t id = 0, cs = 0;
        if (!LeadingInt64(line.substr(0, tab), id) || !LeadingInt64(second, cs)) break;
        marks[id] = cs;
    }
    return marks;
}

TReadMarks LoadReadMarks(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text;
    char buf[64 * 1024];
    // The last chunk can pass the limit by up to 64 KiB; the resize below cuts it back.
    while (text.size() < kMaxMarkFile && in.read(buf, sizeof buf).gcount() > 0) {
        text.append(buf, static_cast<size_t>(in.gcount()));
    }
    if (text.size() > kMaxMarkFile) text.resize(kMaxMarkFile);
    return ParseReadMarks(text);
}

std::string FormatReadMarks(const std::vector<const TAlarmRec1*>& records) {
    std::string out;
    for (const TAlarmRec1* r : records) {
        // Records with fiReaded 0 get no line, so they load back without a mark.
        if (r->fiReaded == 0) continue;
        out += std::to_string(r->fID);
        out += '\t';
        out += std::to_string(r->GetCS());
        out += "\r\n";
    }
    return out;
}

std::string ReadMarkPath(const std::string& folder, const std::string& server,
                         const std::string& project) {
    std::string name = server + "_" + project + ".read";
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    }
    return folder + "/" + name;
}

}  // namespace krv
