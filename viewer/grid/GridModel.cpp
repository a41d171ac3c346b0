/*
 * Holds one panel and drives it. Load splits the file; LoadFromStrings parses entries, registers
 * their expressions on the panel's TKRVComm client, builds one item per entry, then refreshes.
 * RefreshItems scans the client and copies each row's expression results into its item, reporting
 * whether anything shown changed. Load, LoadFromStrings and Clear each bump fGeneration. Editors
 * hold it in a TGridTicket, so a write begun before a reload turns Stale. fCell is scratch space
 * reused for every expression read.
 */
#include "GridModel.h"

#include <exception>

#include "DebugLog.h"
#include "Globals.h"
#include "GridAuthority.h"
#include "GridLines.h"
#include "NumberText.h"
#include "WriteReport.h"

namespace krv {

namespace {

// Changes s to v; true when it differed.
bool Set(std::string& s, const std::string& v) {
    if (s == v) return false;
    s = v;
    return true;
}

}  // namespace

TGridModel::TGridModel() = default;

TGridModel::~TGridModel() {
    Clear();
}

void TGridModel::Load(std::string_view bytes) {
    std::vector<std::string> lines;
    try {
        lines = SplitGridLines(bytes);
    } catch (const TGridFileError&) {
        // Nothing of the panel before stays on screen as if it were this one.
        ++fGeneration;
        fItems.clear();
        throw;
    }
    LoadFromStrings(lines);
}

void TGridModel::LoadFromStrings(const std::vector<std::string>& lines) {
    // Bumped first, so tickets from the previous panel are Stale from here on.
    ++fGeneration;
    fItems.clear();
    // A client is created only when none exists, so a reload without Clear registers the new
    // expressions on the old client; fNet is copied only at creation.
    if (!fKRVComm) {
        fKRVComm = std::make_unique<TKRVComm>();
        fKRVComm->fNet = fNet;
    }
    TKRVComm& comm = *fKRVComm;
    fsl = ParseGridEntries(lines, [&comm](const std::string& e) { return comm.DoRegExp(e); });
    comm.SetConnected(true);
    // This refresh runs while fItems is empty: every row still has fIndex -1, so RefreshRow reads
    // the values and then returns false at its index check.
    RefreshItems();
    fItems.reserve(fsl.size());
    for (size_t i = 0; i < fsl.size(); ++i) {
        TGridEntry& e = fsl[i];
        fItems.push_back(MakeGridItem(e, static_cast<int32_t>(i)));
        if (e.row) {
            e.row->fIndex = static_cast<int32_t>(i);
            EvaluateNumbers(*e.row);
        }
    }
    // Now that items exist, this refresh copies the texts, values, switch states, bars and icons
    // into them.
    RefreshItems();
}

void TGridModel::Clear() {
    ++fGeneration;
    fsl.clear();
    // The client's destructor stops and joins its receive thread.
    fKRVComm.reset();
}

void TGridModel::EvaluateNumbers(TItemDef& row) {
    for (int p : {rfValue, rfMax, rfMin}) {
        row.Dbl(p) = kNoValue;
        // A field without a registered expression keeps kNoValue.
        if (row.Exp(p) < 0) continue;
        fCell.fdbl = kNoValue;  // a text result leaves the number alone: no value
        fKRVComm->GetExpVal(fCell, row.Exp(p));
        row.Dbl(p) = fCell.fdbl;
    }
}

bool TGridModel::RefreshItems() {
    if (!fKRVComm) return false;
    // A failed scan is only logged; the rows are still read afterwards.
    try {
        fKRVComm->DoScan();
    } catch (const std::exception& e) {
        DebugLog("grid scan: %s", e.what());
    }
    bool changed = false;
    for (TGridEntry& e : fsl) {
        if (!e.row) continue;
        try {
            // RefreshRow comes first in the ||, so it runs for every row even after changed is
            // true; an exception skips only that row.
            changed = RefreshRow(*e.row) || changed;
        } catch (const std::exception& ex) {
            DebugLog("grid refresh: %s", ex.what());
        }
    }
    return changed;
}

bool TGridModel::RefreshRow(TItemDef& row) {
    for (int p = rfText1; p <= rfText3; ++p) {
        if (row.Exp(p) < 0) continue;
        fCell.fstr.clear();  // a result without text must not keep another row's text
        fKRVComm->GetExpVal(fCell, row.Exp(p));
        row.Str(p) = fCell.fstr;
    }
    EvaluateNumbers(row);
    // Rows not yet tied to an item stop here, after their values are read.
    if (row.fIndex < 0 || static_cast<size_t>(row.fIndex) >= fItems.size()) return false;
    TGridItem& it = fItems[static_cast<size_t>(row.fIndex)];
    bool changed = Set(it.caption, row.Str(rfText1));
    changed = Set(it.detail, row.Str(rfText2)) || changed;
    changed = Set(it.detail1, row.Str(rfText3)) || changed;
    const double v = row.Dbl(rfValue);
    switch (row.fiTy) {
        case 2:
            // No value gives "-1", nonzero gives "1" and zero gives "0", the texts SwitchStateOf
            // reads.
            changed = Set(it.detail2, v == kNoValue ? "-1" : v != 0 ? "1" : "0") || changed;
            break;
        case 3:
        case 4: {
            const std::string sv = FormatGeneral(v);
            const std::string smax = FormatGeneral(row.Dbl(rfMax));
            const std::string smin = FormatGeneral(row.Dbl(rfMin));
            // Nothing is redrawn unless one of the three formatted texts differs.
            if (sv == it.detail2 && smax == it.detail3 && smin == it.detail4) break;
            it.detail2 = sv;
            it.detail3 = smax;
            it.detail4 = smin;
            changed = true;
            // When BarGeometry gives nothing, the texts are new but the previous picture and
            // serial stay.
            if (auto g = BarGeometry(row.fiTy, v, row.Dbl(rfMax), row.Dbl(rfMin))) {
                it.picture = *g;
                ++it.pictureSerial;
            }
            break;
        }
        case 10:
        case 11:
        case 12: {
            // Types 10, 11 and 12 use icon pairs 0/1, 2/3 and 4/5. For type 11, a value of 3 gives
            // icon 3, zero gives 2, and no value gives -1.
            const int32_t k = 2 * (row.fiTy - 10);
            const int32_t icon = v == kNoValue ? -1 : v != 0 ? k + 1 : k;
            if (icon != it.icon) {
                it.icon = icon;
                changed = true;
            }
            break;
        }
        default:
            break;
    }
    return changed;
}

TItemDef* TGridModel::RowOf(int i) const {
    // Items of a cleared panel have no entries behind them.
    if (i < 0 || static_cast<size_t>(i) >= fsl.size() || static_cast<size_t>(i) >= fItems.size())
        return nullptr;
    return fsl[static_cast<size_t>(i)].row.get();
}

TItemDef* TGridModel::RowOf(const TGridTicket& ticket) const {
    // A ticket from an older generation, or any ticket once Clear has freed the client, finds no
    // row.
    if (ticket.generation != fGeneration || !fKRVComm) return nullptr;
    return RowOf(ticket.entry);
}

std::optional<TSwitchEdit> TGridModel::OpenSwitch(int i) const {
    const TItemDef* row = RowOf(i);
    // Headers have no row, so they never open an editor.
    if (row == nullptr) return std::nullopt;
    const TGridItem& it = fItems[static_cast<size_t>(i)];
    if (it.kind != TGridKind::Item2 || !GridAuthorised(row->fauth, gAuthList)) return std::nullopt;
    return TSwitchEdit{{fGeneration, i}, it.caption, SwitchStateOf(it.detail2)};
}

std::optional<TTrackEdit> TGridModel::OpenTrack(int i) const {
    const TItemDef* row = RowOf(i);
    if (row == nullptr) return std::nullopt;
    const TGridItem& it = fItems[static_cast<size_t>(i)];
    if (it.kind != TGridKind::Item3 || !GridAuthorised(row->fauth, gAuthList)) return std::nullopt;
    // "999999999" in the entry would be clamped to the maximum and written by one OK.
    const bool none = it.detail2 == FormatGeneral(kNoValue);
    // With no value the text is empty; the minimum comes from detail4 and the maximum from
    // detail3.
    return TTrackEdit{{fGeneration, i}, it.caption, none ? std::string() : it.detail2,
                      it.detail4,       it.detail3, none};
}

TGridWriteResult TGridModel::WriteSwitch(const TGridTicket& ticket, std::optional<bool> on) {
    // No state chosen: the default result, Kept.
    if (!on) return {};
    return WriteValue(ticket, *on ? 1.0 : 0.0);
}

TGridWriteResult TGridModel::WriteTrack(const TGridTicket& ticket, const std::string& count,
                                        const TTrackRange& range) {
    double v = 0;
    // The negated test also rejects NaN, and both ends count: a range of 0 to 100 accepts 100.
    if (!ParseNumber(count, v) || !(v >= range.Min() && v <= range.Max())) return {};
    return WriteValue(ticket, v);
}

TGridWriteResult TGridModel::WriteValue(const TGridTicket& ticket, double v) {
    TItemDef* row = RowOf(ticket);
    if (row == nullptr) return {TGridWriteOutcome::Stale, {}};
    const std::string target = row->WriteTarget();
    // A row without a target gives Kept, and the editor stays open.
    if (target.empty()) return {};
    TSVVal1 cell;
    cell.fTy = tyDouble;
    cell.fdbl = v;
    // Cleared first, so a false from AddWrite or ExecWrite reports this write's error only.
    gLastError.Clear();
    try {
        if (!fKRVComm->AddWrite(target, cell) || !fKRVComm->ExecWrite())
            return {TGridWriteOutcome::Failed, WriteFailureText(target, gLastError.Get())};
    } catch (const std::exception& e) {
        return {TGridWriteOutcome::Failed, WriteFailureText(target, e.what())};
    }
    // Shown until the next refresh brings the server's value.
    row->Dbl(rfValue) = v;
    return {TGridWriteOutcome::Queued, {}};
}

}  // namespace krv
