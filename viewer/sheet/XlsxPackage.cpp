#include "XlsxPackage.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "PartNames.h"
#include "XlsxColSpans.h"
#include "XlsxColours.h"
#include "XmlNamespaceHoist.h"
#include "XmlPartText.h"
#include "XmlScan.h"

namespace krv {

namespace {

// More entries than any workbook has; the stored package has no 64-bit extension.
constexpr zip_int64_t kMaxEntries = 10000;
// A formula's text in the XML: Excel allows 8,192 characters, which escaping can make a
// few times longer. The engine parses and evaluates a formula recursively: a formula of
// a million terms overflows its stack.
constexpr size_t kMaxFormulaBytes = 64 * 1024;
// A theme part is read into a tree for its colours.
constexpr size_t kMaxThemeBytes = size_t{8} << 20;

struct TZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct TZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Searches of one text for the end tags and values of its elements, remembered per
// searched string. The scan of a part only moves forward, and the first place at or after
// a point is the same for every later point up to that place (and none stays none), so a
// part with many elements whose end is far away or missing costs one search per string,
// not one to the part's end per element, which took hours for a few MB.
class TForwardFind {
public:
    explicit TForwardFind(std::string_view text) : fText(text) {}
    size_t Find(const std::string& what, size_t from) {
        auto [it, added] = fFound.try_emplace(what);
        TFound& f = it->second;
        if (added || from < f.from || (f.at != std::string_view::npos && from > f.at))
            f = {from, fText.find(what, from)};
        return f.at;
    }

private:
    struct TFound {
        size_t from = 0;
        size_t at = std::string_view::npos;
    };
    std::string_view fText;
    std::map<std::string, TFound, std::less<>> fFound;
};

// Elements the engine makes an object of, each counted against TXlsxBudget::records.
bool EngineRecord(std::string_view local) {
    for (std::string_view name :
         {"xf", "font", "fill", "border", "dxf", "numFmt", "cellStyle", "definedName", "hyperlink"})
        if (local == name) return true;
    return false;
}

std::string Mib(uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

struct TEntry {
    std::string name;  // raw bytes as stored
    std::string data;
};

// ---- dates -------------------------------------------------------------------------------

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool DaysInMonthOk(int y, int m, int d) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Reads exactly n digits.
bool Digits(std::string_view s, size_t& at, size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = s[at + i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    at += n;
    return true;
}

bool Expect(std::string_view s, size_t& at, char c) {
    if (at >= s.size() || s[at] != c) return false;
    ++at;
    return true;
}

// hh:mm[:ss[.fff]] as a fraction of a day.
bool ReadTime(std::string_view s, size_t& at, double& fraction) {
    int h = 0, mi = 0, sec = 0;
    if (!Digits(s, at, 2, h) || !Expect(s, at, ':') || !Digits(s, at, 2, mi)) return false;
    double frac = 0;
    if (at < s.size() && s[at] == ':') {
        ++at;
        if (!Digits(s, at, 2, sec)) return false;
        if (at < s.size() && (s[at] == '.' || s[at] == ',')) {
            ++at;
            double scale = 0.1;
            const size_t start = at;
            while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
                frac += (s[at] - '0') * scale;
                scale /= 10;
                ++at;
            }
            if (at == start) return false;
        }
    }
    if (h > 24 || mi > 59 || sec > 60 || (h == 24 && (mi || sec || frac > 0))) return false;
    fraction = (h * 3600.0 + mi * 60.0 + sec + frac) / 86400.0;
    return true;
}

// ---- XML scanning ------------------------------------------------------------------------

// "A1" as 1-based column and row; false when it is no cell reference.
bool CellRef(std::string_view s, uint64_t& col, uint64_t& row) {
    size_t i = 0;
    if (i < s.size() && s[i] == '$') ++i;
    col = 0;
    const size_t c0 = i;
    while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z')) &&
           i - c0 < 4)
        col = col * 26 + static_cast<uint64_t>((s[i++] | 0x20) - 'a' + 1);
    if (i == c0) return false;
    if (i < s.size() && s[i] == '$') ++i;
    row = 0;
    const size_t r0 = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - r0 < 8)
        row = row * 10 + static_cast<uint64_t>(s[i++] - '0');
    return i > r0 && i == s.size();
}

// The largest sheet spreadsheet programs make.
constexpr uint64_t kMaxColumns = 16384;
constexpr uint64_t kMaxRows = 1048576;

// One end of a range as the engine reads it: "$"? letters "$"? a row number without a
// leading 0, both within the sheet; the column and row from 1. Moves at past it.
bool RangeEnd(std::string_view s, size_t& at, uint64_t& col, uint64_t& row) {
    if (at < s.size() && s[at] == '$') ++at;
    const size_t c0 = at;
    col = 0;
    while (at < s.size() && ((s[at] >= 'A' && s[at] <= 'Z') || (s[at] >= 'a' && s[at] <= 'z'))) {
        col = col * 26 + static_cast<uint64_t>((s[at++] | 0x20) - 'a' + 1);
        if (col > kMaxColumns) return false;
    }
    if (at == c0) return false;
    if (at < s.size() && s[at] == '$') ++at;
    if (at >= s.size() || s[at] < '1' || s[at] > '9') return false;
    row = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
        row = row * 10 + static_cast<uint64_t>(s[at++] - '0');
        if (row > kMaxRows) return false;
    }
    return true;
}

// Cells an array formula's range ("A1:Z9", or one cell) covers; none when the engine would
// not read it as a range. (It then takes a range it never set: any size.)
std::optional<uint64_t> RangeArea(std::string_view ref) {
    size_t at = 0;
    uint64_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!RangeEnd(ref, at, c1, r1)) return std::nullopt;
    if (at == ref.size()) return 1;
    if (ref[at] != ':') return std::nullopt;
    ++at;
    if (!RangeEnd(ref, at, c2, r2) || at != ref.size()) return std::nullopt;
    const uint64_t w = c2 >= c1 ? c2 - c1 + 1 : c1 - c2 + 1;
    const uint64_t h = r2 >= r1 ? r2 - r1 + 1 : r1 - r2 + 1;
    return w * h;
}

// A cell's reference ("A1") from its column and row, both from 1.
std::string CellName(uint64_t col, uint64_t row) {
    std::string letters;
    for (; col > 0; col = (col - 1) / 26)
        letters.insert(letters.begin(), char('A' + (col - 1) % 26));
    return letters + std::to_string(row);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsXmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsXmlSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string SerialText(double serial) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", serial);
    return buf;
}

// The part a relationship of the given type (the end of its type URI, "/officeDocument")
// leads to from a part ("" for the package itself); null when none.
const TEntry* RelatedPart(const std::vector<TEntry>& entries,
                          const std::map<std::string, size_t>& byKey, const std::string& part,
                          std::string_view type) {
    const size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    const auto rels = byKey.find(PartKey(folder + "_rels/" + name + ".rels"));
    if (rels == byKey.end()) return nullptr;
    const std::string_view xml = entries[rels->second].data;
    for (size_t pos = 0; (pos = xml.find('<', pos)) != std::string_view::npos; ++pos) {
        const size_t gt = TagEnd(xml, pos);
        if (gt == std::string_view::npos) break;
        const std::string_view tag = xml.substr(pos + 1, gt - pos - 1);
        pos = gt;
        const auto kind = AttributeText(tag, "Type"), target = AttributeText(tag, "Target");
        if (!kind || !target || !kind->ends_with(type) ||
            AttributeText(tag, "TargetMode") == "External")
            continue;
        const auto found = byKey.find(PartKey(ResolveTarget(folder, *target)));
        return found == byKey.end() ? nullptr : &entries[found->second];
    }
    return nullptr;
}

bool Date1904(const TEntry* book) {
    if (book == nullptr) return false;
    const std::string& xml = book->data;
    const size_t at = xml.find("date1904");
    if (at == std::string::npos) return false;
    const size_t lt = xml.rfind('<', at);
    const size_t gt = xml.find('>', at);
    if (lt == std::string::npos || gt == std::string::npos) return false;
    const auto v = AttributeText(std::string_view(xml).substr(lt + 1, gt - lt - 1), "date1904");
    return v && (*v == "1" || *v == "true");
}

// ---- the stored package --------------------------------------------------------------

void Put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(static_cast<uint8_t>(v));
    o.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
    Put16(o, v & 0xFFFF);
    Put16(o, v >> 16);
}

std::vector<uint8_t> StoredZip(const std::vector<TEntry>& entries) {
    size_t total = 22;
    for (const TEntry& e : entries) total += 76 + 2 * e.name.size() + e.data.size();
    std::vector<uint8_t> out, central;
    out.reserve(total);
    for (const TEntry& e : entries) {
        const uint32_t crc = static_cast<uint32_t>(crc32(
            0L, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        const auto size = static_cast<uint32_t>(e.data.size());
        const auto offset = static_cast<uint32_t>(out.size());
        const auto nameLen = static_cast<uint32_t>(e.name.size());
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);  // flags
        Put16(out, 0);  // stored
        Put16(out, 0);
        Put16(out, 0x21);  // 1980-01-01
        Put32(out, crc);
        Put32(out, size);
        Put32(out, size);
        Put16(out, nameLen);
        Put16(out, 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.data.begin(), e.data.end());

        Put32(central, 0x02014b50);
        Put16(central, 20);
        Put16(central, 20);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0x21);
        Put32(central, crc);
        Put32(central, size);
        Put32(central, size);
        Put16(central, nameLen);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 0);
        Put32(central, offset);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    const auto centralAt = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralAt);
    Put16(out, 0);
    return out;
}

}  // namespace

std::optional<double> IsoDateSerial(std::string_view text, bool date1904) {
    const std::string_view s = Trim(text);
    size_t at = 0;
    double fraction = 0;
    std::optional<int64_t> days;
    if (s.size() >= 10 && s[4] == '-') {
        int y = 0, m = 0, d = 0;
        if (!Digits(s, at, 4, y) || !Expect(s, at, '-') || !Digits(s, at, 2, m) ||
            !Expect(s, at, '-') || !Digits(s, at, 2, d) || !DaysInMonthOk(y, m, d))
            return std::nullopt;
        days = DaysFromCivil(y, m, d);
        if (at < s.size() && (s[at] == 'T' || s[at] == 't' || s[at] == ' ')) {
            ++at;
            if (!ReadTime(s, at, fraction)) return std::nullopt;
        }
    } else if (!ReadTime(s, at, fraction)) {
        return std::nullopt;
    }
    // A zone is read and ignored: the cell shows the time it states.
    if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) {
        ++at;
    } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
        ++at;
        int hh = 0, mm = 0;
        if (!Digits(s, at, 2, hh)) return std::nullopt;
        if (at < s.size() && s[at] == ':') ++at;
        if (at < s.size() && !Digits(s, at, 2, mm)) return std::nullopt;
    }
    if (at != s.size()) return std::nullopt;
    if (!days) return fraction;

    if (date1904) {
        const int64_t n = *days - DaysFromCivil(1904, 1, 1);
        if (n < 0) return std::nullopt;
        return static_cast<double>(n) + fraction;
    }
    // The 1900 system counts a 29 February 1900 that never was: serial 60.
    const int64_t march1900 = DaysFromCivil(1900, 3, 1);
    int64_t n = *days >= march1900 ? *days - DaysFromCivil(1899, 12, 30)
                                   : *days - DaysFromCivil(1899, 12, 31);
    // The day before serial 1 holds times alone, whichever base the writer counted from.
    if (n < 0 && *days >= DaysFromCivil(1899, 12, 30)) n = 0;
    if (n < 0) return std::nullopt;
    return static_cast<double>(n) + fraction;
}

std::string ConvertDateCells(std::string_view xml, bool date1904, TXlsxCounts& counts,
                             bool worksheet, const TXlsxBudget& budget,
                             const TXlsxColours* colours) {
    std::string out;
    size_t copied = 0;  // xml up to here is in out (once out is in use)
    bool changed = false;
    // Leaves xml[from, to) out.
    auto drop = [&](size_t from, size_t to) {
        out.append(xml.substr(copied, from - copied));
        copied = to;
        changed = true;
    };
    TForwardFind find(xml);
    size_t pos = 0;
    uint64_t row = 0, col = 0;  // of the last row and cell seen (worksheets)
    // A date cell's value, replaced when the scan has reached its end (the scan goes on
    // through the cell, whose formula may cover cells).
    struct TValue {
        size_t from = 0, to = 0;
        std::string text;
    };
    std::optional<TValue> value;
    auto putValue = [&] {
        drop(value->from, value->to);
        out.append(value->text);
        value.reset();
    };
    // Column settings: every col element of a cols is taken out, and the merged ones stand
    // where the first stood.
    TXlsxColSpans spans;
    std::optional<size_t> spansAt;  // in out
    std::string spansName;
    int colsDepth = 0;
    uint64_t merged = 0;  // of this part
    // A drawing's or chart's namespace declarations are all made on its root too, where
    // the engine's reader sees them; out holds the part up to the root's name from there.
    bool rootSeen = false;
    std::optional<TNamespaceHoist> hoist;
    size_t rootAt = 0;  // in out
    while ((pos = xml.find('<', pos)) != std::string_view::npos) {
        if (value && pos >= value->to) putValue();
        if (pos + 1 >= xml.size()) break;
        const char next = xml[pos + 1];
        if (next == '!') {
            // A document type may declare entities that expand without bound or load a
            // definition from elsewhere; no workbook needs one.
            std::string keyword(xml.substr(pos + 2, 7));
            for (char& c : keyword) c = static_cast<char>(c | 0x20);
            if (keyword == "doctype")
                throw std::runtime_error(
                    "the workbook declares a document type, which is not "
                    "accepted");
            const bool comment = xml.substr(pos, 4) == "<!--";
            const bool cdata = xml.substr(pos, 9) == "<![CDATA[";
            const size_t e = xml.find(comment ? "-->" : cdata ? "]]>" : ">", pos);
            if (e == std::string_view::npos) break;
            pos = e + 1;
            continue;
        }
        if (next == '?') {
            ++pos;
            continue;
        }
        const size_t gt = next == '/' ? xml.find('>', pos) : TagEnd(xml, pos);
        if (gt == std::string_view::npos) break;
        if (next == '/') {
            if (worksheet && colsDepth > 0) {
                std::string_view name = xml.substr(pos + 2, gt - pos - 2);
                while (!name.empty() && IsXmlSpace(name.back())) name.remove_suffix(1);
                name = LocalName(name);
                if (name == "cols") --colsDepth;
                if (name == "col") drop(pos, gt + 1);
            }
            pos = gt + 1;
            continue;
        }
        const std::string_view tag = xml.substr(pos + 1, gt - pos - 1);
        const std::string_view qname = ElementName(tag);
        const size_t n = qname.size();
        const std::string_view local = LocalName(qname);
        const std::string_view prefix = qname.substr(0, n - local.size());
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        if (!rootSeen) {
            rootSeen = true;
            const auto attributes = Attributes(tag);
            if (attributes && !selfClosing && (local == "wsDr" || local == "chartSpace")) {
                hoist.emplace().Root(*attributes);
                out.append(xml.substr(copied, pos + 1 + n - copied));
                copied = pos + 1 + n;
                rootAt = out.size();
            }
        } else if (hoist && tag.find("xmlns:") != std::string_view::npos) {
            if (const auto attributes = Attributes(tag)) hoist->Add(*attributes);
        }
        if (colours && TXlsxColours::IsColourElement(local)) {
            if (const std::optional<std::string> resolved = colours->Resolve(tag)) {
                drop(pos, gt + 1);
                out.append(*resolved);
            }
        }
        if (!selfClosing && (local == "f" || local == "definedName" || local == "formula" ||
                             local == "formula1" || local == "formula2")) {
            // Up to its end tag: CDATA sections and comments count too.
            const size_t textEnd = find.Find("</" + std::string(qname) + ">", gt);
            if ((textEnd == std::string_view::npos ? xml.size() : textEnd) - gt - 1 >
                kMaxFormulaBytes)
                throw std::runtime_error("the workbook holds a formula longer than " +
                                         std::to_string(kMaxFormulaBytes / 1024) +
                                         " KiB, more than spreadsheet programs allow");
        }
        if (local == "f") {
            const auto t = AttributeText(tag, "t");
            const auto ref = AttributeText(tag, "ref");
            if (t && *t == "array" && ref) {
                const std::optional<uint64_t> area = RangeArea(*ref);
                if (!area)
                    throw std::runtime_error(
                        "the workbook holds an array formula whose range "
                        "cannot be read");
                counts.cells += *area - 1;
                CheckBudget(counts, budget);
            }
        } else if (local == "sheet") {
            ++counts.sheets;
            CheckBudget(counts, budget);
        } else if (worksheet && local == "cols") {
            if (!selfClosing) ++colsDepth;
        } else if (worksheet && local == "col" && colsDepth > 0) {
            spans.Add(selfClosing ? tag.substr(0, tag.size() - 1) : tag);
            drop(pos, gt + 1);
            if (!spansAt) {
                spansAt = out.size();
                spansName = qname;
            }
        } else if (local == "mergeCell") {
            counts.mergeChecks += merged++;
            CheckBudget(counts, budget);
        } else if (local == "comment") {
            ++counts.comments;
            CheckBudget(counts, budget);
        } else if (EngineRecord(local)) {
            ++counts.records;
            CheckBudget(counts, budget);
        } else if (worksheet && local == "row") {
            // A row without its number follows the one before.
            uint64_t r = 0, unused = 0;
            const auto ref = AttributeText(tag, "r");
            row = ref && CellRef("A" + *ref, unused, r) ? r : row + 1;
            col = 0;
        } else if (local == "c") {
            ++counts.cells;
            CheckBudget(counts, budget);
            // A cell without its reference stands after the one before: the engine drops such
            // cells, so the reference is written in.
            if (worksheet) {
                uint64_t c = 0, r = 0;
                const auto ref = AttributeText(tag, "r");
                if (ref && CellRef(*ref, c, r)) {
                    col = c;
                    row = r;
                } else if (!ref && row >= 1 && row <= kMaxRows && col < kMaxColumns) {
                    ++col;
                    const size_t at = pos + 1 + n;  // after the element's name
                    out.append(xml.substr(copied, at - copied));
                    out.append(" r=\"" + CellName(col, row) + "\"");
                    copied = at;
                    changed = true;
                }
            }
            size_t tAt = 0;
            const auto t = Attribute(tag, "t", &tAt);
            if (t && *t == "d" && !selfClosing && !value) {
                const std::string close = "</" + std::string(qname) + ">";
                const size_t end = find.Find(close, gt);
                const std::string vOpen = "<" + std::string(prefix) + "v";
                size_t v = find.Find(vOpen, gt);
                if (end != std::string_view::npos && v != std::string_view::npos && v < end &&
                    v + vOpen.size() < xml.size() &&
                    (xml[v + vOpen.size()] == '>' || IsXmlSpace(xml[v + vOpen.size()]))) {
                    const size_t vStart = xml.find('>', v) + 1;
                    const size_t vEnd = find.Find("</" + std::string(prefix) + "v>", vStart);
                    if (vStart != 0 && vEnd != std::string_view::npos && vEnd < end) {
                        if (const auto serial =
                                IsoDateSerial(xml.substr(vStart, vEnd - vStart), date1904)) {
                            // t="n" now, the serial number once the scan reaches the value.
                            const size_t tPos = pos + 1 + tAt;  // the 'd'
                            drop(tPos, tPos + 1);
                            out.push_back('n');
                            value = TValue{vStart, vEnd, SerialText(*serial)};
                        }
                    }
                }
            }
        }
        pos = gt + 1;
    }
    if (value && value->from >= copied) putValue();
    const std::string declarations = hoist ? hoist->Declarations() : std::string();
    if (!changed && declarations.empty()) return std::string(xml);
    out.append(xml.substr(copied));
    if (spansAt) out.insert(*spansAt, spans.Xml(spansName));
    out.insert(rootAt, declarations);
    return out;
}

void CheckBudget(const TXlsxCounts& counts, const TXlsxBudget& budget) {
    if (counts.cells > budget.cells)
        throw std::runtime_error("the workbook holds more than " + std::to_string(budget.cells) +
                                 " cells, more than a screen can show");
    if (counts.sheets > budget.sheets)
        throw std::runtime_error("the workbook has more than " + std::to_string(budget.sheets) +
                                 " sheets, more than a screen can show");
    if (counts.mergeChecks > budget.mergeChecks)
        throw std::runtime_error(
            "the workbook has more merged ranges than a screen can show (20000 on one sheet, "
            "fewer over several)");
    if (counts.records > budget.records)
        throw std::runtime_error("the workbook holds more than " + std::to_string(budget.records) +
                                 " formats, names and links, more than a screen can show");
    if (counts.comments > budget.comments)
        throw std::runtime_error("the workbook holds more than " + std::to_string(budget.comments) +
                                 " comments, more than a screen can show");
    if (counts.columnRecords > budget.columnRecords)
        throw std::runtime_error("the workbook has a sheet of more than " +
                                 std::to_string(budget.columnRecords) +
                                 " column records, more than it has columns");
}

std::vector<uint8_t> PrepareXlsx(const std::vector<uint8_t>& bytes, const TXlsxBudget& budget) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (src == nullptr) throw std::runtime_error("the workbook cannot be read");
    std::unique_ptr<zip_t, TZipDiscard> zip(zip_open_from_source(src, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(src);
        throw std::runtime_error("the workbook cannot be read");
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count <= 0) throw std::runtime_error("the workbook cannot be read");
    if (count > kMaxEntries)
        throw std::runtime_error("the workbook cannot be read (" + std::to_string(count) +
                                 " package entries)");

    // Every declared size first: nothing is unpacked from a package over the budget.
    uint64_t declared = 0;
    std::vector<uint64_t> sizes(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_NAME))
            throw std::runtime_error("the workbook cannot be read");
        sizes[static_cast<size_t>(i)] = st.size;
        declared += std::min<uint64_t>(st.size, budget.unpackedBytes + 1);
        if (declared > budget.unpackedBytes)
            throw std::runtime_error("the workbook unpacks to more than " +
                                     Mib(budget.unpackedBytes) + ", more than a screen can show");
    }

    std::vector<TEntry> entries(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        TEntry& e = entries[static_cast<size_t>(i)];
        const char* name = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (name == nullptr) throw std::runtime_error("the workbook cannot be read");
        e.name = name;
        if (e.name.ends_with("/")) continue;
        const uint64_t size = sizes[static_cast<size_t>(i)];
        std::unique_ptr<zip_file_t, TZipFileClose> f(
            zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0));
        if (!f) throw std::runtime_error("the workbook cannot be read");
        e.data.resize(static_cast<size_t>(size));
        // One byte more than declared is asked for: an entry longer than it says is refused.
        uint64_t got = 0;
        char extra = 0;
        for (;;) {
            const bool tail = got == size;
            const zip_int64_t n = tail ? zip_fread(f.get(), &extra, 1)
                                       : zip_fread(f.get(), e.data.data() + got, size - got);
            if (n < 0) throw std::runtime_error("the workbook cannot be read");
            if (n == 0) break;
            if (tail)
                throw std::runtime_error(
                    "the workbook cannot be read (an entry is larger than "
                    "it declares)");
            got += static_cast<uint64_t>(n);
        }
        if (got != size) throw std::runtime_error("the workbook cannot be read");
    }

    // Every part, whatever its name: the engine finds its parts through the relationships,
    // which may name a sheet "sheet1.txt" or "SHEET1.XML". Names that differ in letter case
    // only are one part to the package format; such a package is refused.
    std::map<std::string, size_t> byKey;
    std::vector<bool> xml(entries.size(), false);
    uint64_t unpacked = 0;
    for (const TEntry& e : entries) unpacked += e.data.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        TEntry& e = entries[i];
        if (e.name.ends_with("/")) continue;
        if (!byKey.emplace(PartKey(e.name), i).second)
            throw std::runtime_error("the workbook cannot be read (two parts have one name)");
        // As the engine's parser reads the part: unwrapped, converted (within the budget).
        unpacked -= e.data.size();
        const TXmlPart part = XmlPartText(e.data, budget.unpackedBytes - unpacked);
        if (part == TXmlPart::xpTooLarge)
            throw std::runtime_error("the workbook unpacks to more than " +
                                     Mib(budget.unpackedBytes) + ", more than a screen can show");
        xml[i] = part == TXmlPart::xpXml;
        unpacked += e.data.size();
    }
    const TEntry* book = RelatedPart(entries, byKey, "", "/officeDocument");
    const bool date1904 = Date1904(book);
    const TEntry* theme = book ? RelatedPart(entries, byKey, book->name, "/theme") : nullptr;
    const TXlsxColours colours(theme && theme->data.size() <= kMaxThemeBytes
                                   ? std::optional<std::string>(theme->data)
                                   : std::nullopt);
    TXlsxCounts counts;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Any part may be read as a sheet: what the sheet rules change does not occur in
        // the others.
        if (xml[i])
            entries[i].data =
                ConvertDateCells(entries[i].data, date1904, counts, true, budget, &colours);
    }
    return StoredZip(entries);
}

}  // namespace krv
