/*
 * Turns a panel file's split lines into the panel's list of entries. ParseGridEntries walks each
 * line's fields, adds a header entry whenever field 1 names a new section, and builds a row
 * through MakeRow for each line whose field 2 is a known row type. MakeRow copies file fields 3 to
 * 10 into row fields 1 to 8 and strips attribute text from texts 1 to 3. It hands expressions to
 * the caller's reg callback and keeps each returned index in the row. Entries follow line order,
 * so an entry's index is its position in the returned vector.
 */
#include "GridEntries.h"

#include "DecimalText.h"
#include "FieldText.h"
#include "GridLines.h"

namespace krv {

namespace {

// File field of each row field 1 to 8.
constexpr size_t kFirstRowField = 2;
// Field 11 holds the row's authority; field 12 is another write target, used only under an
// authority.
constexpr size_t kAuthField = 11;
constexpr size_t kAltTargetField = 12;

// The icon stays -1 when field 0 is not decimal: "7" gives 7, "x" gives -1.
TGridEntry Header(const std::string& icon, const std::string& caption) {
    TGridEntry e;
    e.text = icon + '\t' + caption;
    e.caption = caption;
    int32_t n = -1;
    e.icon = ParseDecimal(icon, n) ? n : -1;
    return e;
}

// Only one leading '=' goes: "==a" becomes "=a".
std::string NoEquals(const std::string& s) {
    return !s.empty() && s.front() == '=' ? s.substr(1) : s;
}

std::unique_ptr<TItemDef> MakeRow(int32_t ty, const std::vector<std::string>& f,
                                  const TRegisterExp& reg) {
    auto row = std::make_unique<TItemDef>();
    row->fiTy = ty;
    // Fields missing from a short line read as empty, so every row still gets all eight strings.
    auto field = [&f](size_t i) { return i < f.size() ? f[i] : std::string(); };
    // Row field p reads file field p + 2: rfText1 reads field 3 and rfMin reads field 10.
    for (int p = rfText1; p <= rfMin; ++p) {
        std::string& s = row->Str(p);
        s = field(kFirstRowField + static_cast<size_t>(p));
        // For texts, the attributes go to fTAttr[p - 1]; only a live text is registered, and only
        // after its attributes are removed.
        if (p <= rfText3) {
            TFieldText t = ParseFieldText(s);
            row->fTAttr[static_cast<size_t>(p - 1)] = std::move(t.attrs);
            s = std::move(t.text);
            if (t.live) row->Exp(p) = reg(s);
        } else if (p != rfTarget) {
            s = NoEquals(s);
            row->Exp(p) = reg(s);
        }
    }
    row->fauth = field(kAuthField);
    // With no authority, or an authority of "0", field 5 stays the target; any other authority
    // replaces it with field 12 when that field is present.
    if (!row->fauth.empty() && row->fauth != "0" && f.size() > kAltTargetField)
        row->Str(rfTarget) = f[kAltTargetField];
    return row;
}

}  // namespace

std::vector<TGridEntry> ParseGridEntries(const std::vector<std::string>& lines,
                                         const TRegisterExp& reg) {
    std::vector<TGridEntry> entries;
    // Rows before any section line fall under the implicit "HOME" header, with icon 0.
    std::string section = "HOME";
    entries.push_back(Header("0", section));
    for (const std::string& line : lines) {
        const std::vector<std::string> f = SplitGridFields(line);
        // A line with fewer than two fields, such as an empty one or one without a TAB, adds
        // nothing.
        if (f.size() < 2) continue;
        // An empty field 1 keeps the current section; repeating the current name adds no second
        // header.
        if (!f[1].empty()) {
            if (f[1] != section) entries.push_back(Header(f[0], f[1]));
            section = f[1];
        }
        int32_t ty = 0;
        // If field 2 is missing, not decimal or not a row type, the line adds no row, though any
        // header it opened stays.
        if (f.size() < 3 || !ParseDecimal(f[2], ty) || !IsRowType(ty)) continue;
        TGridEntry e;
        e.text = line;
        e.row = MakeRow(ty, f, reg);
        entries.push_back(std::move(e));
    }
    // A file whose first line opens its own section gets no empty "HOME" section.
    if (entries.size() > 1 && entries[1].IsHeader()) entries.erase(entries.begin());
    return entries;
}

}  // namespace krv
