/*
 * Derives every text the alarm screen shows from a record: list texts, detail rows and times, plus
 * the list filter and the document-kind test. AlarmShown searches the same list texts a row
 * displays, formatted times included.
 */
#include "AlarmTexts.h"

#include <algorithm>
#include <cctype>

#include "DateTimeFormat.h"

namespace krv {

std::string FormatAlarmTime(uint32_t seconds, const char* pattern) {
    std::string out;
    // The seconds go to the formatter as a double; a failed format gives "" rather than a partial
    // text.
    if (!FormatDateTimePattern(pattern, static_cast<double>(seconds), out)) return {};
    return out;
}

std::array<std::string, 6> AlarmListTexts(const TAlarmRec1& r) {
    return {r.fCap[0],
            r.fCap[1],
            "LEVEL " + std::to_string(r.fLevel) + ", " + r.fStatusText,
            FormatAlarmTime(r.fDt1, "yy/mm/dd hh:nn:ss"),
            r.fInfo[0],
            r.fDt2 != 0 ? FormatAlarmTime(r.fDt2, "yy/mm/dd hh:nn:ss") : std::string()};
}

bool AlarmShown(const TAlarmRec1& r, bool onlyActive, bool onlyUnread, const std::string& text) {
    if (onlyActive && r.fDt2 != 0) return false;
    // Only fiReaded 0 passes here.
    if (onlyUnread && r.fiReaded != 0) return false;
    if (text.empty()) return true;
    const auto texts = AlarmListTexts(r);
    return std::ranges::any_of(
        texts, [&](const std::string& t) { return t.find(text) != std::string::npos; });
}

std::array<std::string, 10> AlarmDetailRows(const TAlarmRec1& r) {
    std::string times = FormatAlarmTime(r.fDt1, "yyyy/mm/dd hh:nn:ss");
    // The pattern's leading spaces put the recovery time after the occurrence time on one row.
    if (r.fDt2 != 0) times += FormatAlarmTime(r.fDt2, "  yyyy/mm/dd hh:nn:ss");
    return {times,      "LEVEL " + std::to_string(r.fLevel) + "   " + r.fStatusText,
            r.fCap[0],  r.fCap[1],
            r.fCap[2],  r.fInfo[0],
            r.fInfo[1], r.fInfo[2],
            r.fInfo[3], r.fInfo[4]};
}

bool IsPdfDocument(const std::string& path) {
    // Too short to end in ".pdf".
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    // Only the last four bytes are lowered, so "REPORT.PDF" counts as a PDF.
    std::ranges::transform(ext, ext.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".pdf";
}

}  // namespace krv
