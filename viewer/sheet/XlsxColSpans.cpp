#include "XlsxColSpans.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "XmlScan.h"

namespace krv {

namespace {

constexpr int kLastColumn = 16383;  // from 0, of the engine's XLSX sheets

// An integer as the engine reads one: strtol over the whole value, within int.
std::optional<int> Int(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(s->c_str(), &end, 10);
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN || *end != '\0') return std::nullopt;
    return static_cast<int>(v);
}

bool Bool(const std::optional<std::string>& s) {
    return s && (*s == "1" || *s == "true");
}

}  // namespace

void TXlsxColSpans::Add(std::string_view tag) {
    TCol col;
    if (const auto w = AttributeText(tag, "width")) {
        char* end = nullptr;
        const double v = std::strtod(w->c_str(), &end);
        if (*end == '\0' && std::isfinite(v)) col.width = v;
    }
    col.style = Int(AttributeText(tag, "style"));
    col.outlineLevel = Int(AttributeText(tag, "outlineLevel"));
    col.customWidth = Bool(AttributeText(tag, "customWidth"));
    col.bestFit = Bool(AttributeText(tag, "bestFit"));
    col.hidden = Bool(AttributeText(tag, "hidden"));
    col.collapsed = Bool(AttributeText(tag, "collapsed"));
    // The engine's reading of min and max (from 1): one of them alone stands for a single
    // column; a negative one counts as absent; both are held to the sheet.
    int first = Int(AttributeText(tag, "min")).value_or(-1);
    int last = Int(AttributeText(tag, "max")).value_or(-1);
    if (first < 0) {
        if (last < 0) return;
        first = --last;
    } else if (last < 0) {
        last = --first;
    } else {
        --first;
        --last;
    }
    fRuns.Assign(std::clamp(first, 0, kLastColumn), std::clamp(last, 0, kLastColumn), col);
}

std::string TXlsxColSpans::Xml(std::string_view qname) const {
    std::string out;
    char number[40];
    for (const auto& [first, run] : fRuns.Runs()) {
        const TCol& c = run.value;
        out += "<";
        out += qname;
        out += " min=\"" + std::to_string(first + 1) + "\" max=\"" + std::to_string(run.last + 1) +
               "\"";
        if (c.width) {
            const auto end = std::to_chars(number, number + sizeof number, *c.width).ptr;
            out += " width=\"" + std::string(number, end) + "\"";
        }
        if (c.style) out += " style=\"" + std::to_string(*c.style) + "\"";
        if (c.customWidth) out += " customWidth=\"1\"";
        if (c.bestFit) out += " bestFit=\"1\"";
        if (c.hidden) out += " hidden=\"1\"";
        if (c.outlineLevel) out += " outlineLevel=\"" + std::to_string(*c.outlineLevel) + "\"";
        if (c.collapsed) out += " collapsed=\"1\"";
        out += "/>";
    }
    return out;
}

}  // namespace krv
