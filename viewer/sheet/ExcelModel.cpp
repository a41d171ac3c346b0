/*
 * Keeps a workbook open in the engine and shows server values in the cells whose text is a tag.
 * ScanWorkbook makes one TTagVal per distinct tag key, shared by every cell with that key.
 * TakeValues pulls values from TKRVComm into the tags. WriteAndRender writes only dirty tags,
 * recalculates and paints the first page of sheet 1 into fImage. fbPending and fFailed carry a
 * write or render that raised over to the next update.
 */
#include "ExcelModel.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "KRVComm.h"
#include "SVVal1.h"
#include "TagText.h"

namespace krv {

bool TakeTagValue(TTagVal& t, const TSVVal1& v, bool bFirst) {
    // bFirst makes every tag dirty, so a first update writes all tag cells.
    t.fbDirty = bFirst;
    const int ty = v.fTy;
    // A value whose type number does not match the kind the tag held is dirty, even when the
    // switch below finds the stored value equal.
    if ((t.fMode == 0 && ty >= 2) || (t.fMode == 1 && ty != 3 && ty != 4) ||
        (t.fMode == 2 && ty != 2))
        t.fbDirty = true;
    switch (v.fTy) {
        case tyNone:
        case tyNULL:
            t.fMode = 0;
            break;
        case tySTRING:
            t.fMode = 2;
            if (v.fstr != t.fStr) {
                t.fStr = v.fstr;
                t.fbDirty = true;
            }
            break;
        case tyDouble:
        case tyInt:
            t.fMode = 1;
            if (v.fdbl != t.fDbl || std::isnan(v.fdbl) || std::isnan(t.fDbl)) {
                t.fDbl = v.fdbl;
                t.fbDirty = true;
            }
            break;
    }
    return t.fbDirty;
}

TExcelModel::TExcelModel(WorkbookEngine& engine) : fEngine(engine) {}

TExcelModel::~TExcelModel() = default;

void TExcelModel::LoadFromStream(const std::vector<uint8_t>& bytes) {
    fKRVComm.reset();  // stops its subscription first
    fKRVComm = std::make_unique<TKRVComm>();
    OpenWorkbook(bytes);
    // Connect finds the client just made and keeps it.
    Connect();
}

void TExcelModel::OpenWorkbook(const std::vector<uint8_t>& bytes) {
    fImage = {};
    fLayout = {};
    fClip = {};
    fFailed = false;
    ClearTag();
    fEngine.Close();
    fEngine.Open(bytes);
    // Sheet 1 is made active first, so that the page it shows is the one set up.
    fEngine.SetActiveSheet(1);
    fEngine.SetupPage();
    ScanWorkbook();
    // Before the first value arrives every tag cell is blank.
    TSVVal1 none;
    // Each tag gets fMode 0 and is dirty, so WriteAndRender replaces every tag text in the sheet
    // with an empty cell.
    for (auto& t : fTagVList) TakeTagValue(*t, none, true);
    WriteAndRender();
}

void TExcelModel::Connect() {
    if (!fKRVComm) fKRVComm = std::make_unique<TKRVComm>();
    // Each distinct tag is registered once, and all its cells share the one id.
    for (auto& t : fTagVList) t->fTagID = fKRVComm->DoRegTag(t->fTag);
    // Only values that differ from the blank cells (or a failed render) make another one.
    UpdateImage(false);
}

void TExcelModel::Disconnect() {
    fKRVComm.reset();
}

void TExcelModel::CloseWorkbook() {
    fEngine.Close();
    ClearTag();
}

void TExcelModel::Clear() {
    fEngine.Close();
    fKRVComm.reset();
    ClearTag();
}

void TExcelModel::ClearTag() {
    fCellList.clear();
    fTagVList.clear();
}

void TExcelModel::ScanWorkbook() {
    fEngine.SetActiveSheet(1);
    // The layout and page come from sheet 1 only, while tag cells are gathered from every sheet.
    fLayout = LayoutArea(fEngine, 1, ShownArea(fEngine, 1));
    double pageW = 0, pageH = 0;
    fEngine.PageSize(pageW, pageH);
    fClip = FirstPage(fLayout, pageW, pageH);

    std::map<std::string, TTagVal*> byKey;
    const int sheets = fEngine.SheetCount();
    for (int s = 1; s <= sheets; ++s) {
        for (const TStoredCell& cell : fEngine.StoredCells(s)) {
            // Cells in column 0, formulas and anything but constant text are never tags.
            if (cell.col <= 0 || cell.value.kind != TCellKind::ckText || cell.value.formula)
                continue;
            std::string text = TrimTagText(cell.value.text);
            if (!IsTagText(text)) continue;
            // The map slot is taken by reference, so a new key's null entry is filled in place.
            // Later cells with the same key share the first cell's TTagVal and its text.
            TTagVal*& tag = byKey[TagKey(text)];
            if (tag == nullptr) {
                fTagVList.push_back(std::make_unique<TTagVal>());
                tag = fTagVList.back().get();
                tag->fTag = std::move(text);
            }
            fCellList.push_back({s, cell.row, cell.col, tag});
        }
    }
}

bool TExcelModel::UpdateImage(bool bFirst) {
    if (!TakeValues(bFirst)) return false;
    WriteAndRender();
    return true;
}

bool TExcelModel::TakeValues(bool bFirst) {
    // A render that raised last time makes this call report work even when no value changed.
    bool result = bFirst || fFailed;
    if (fKRVComm && fKRVComm->TagCount() > 0) {
        if (!fKRVComm->Connected()) fKRVComm->SetConnected(true);
        fKRVComm->DoScan();
        // Without a link the cells hold the last values received; like the expressions of
        // the other screens, the sheet shows no value then rather than stale ones.
        const bool linked = fKRVComm->Linked();
        TSVVal1 v;
        for (auto& t : fTagVList) {
            // v is reset for every tag, so without a link each tag takes a blank value and tags
            // that held one become dirty.
            v = TSVVal1();
            if (linked) fKRVComm->GetTagVal(v, t->fTagID);
            if (TakeTagValue(*t, v, bFirst)) result = true;
            // Only a WriteAndRender that raised leaves fbPending set, and it also leaves fFailed
            // set, so result is already true.
            if (t->fbPending) t->fbDirty = true;
        }
    }
    return result;
}

bool TExcelModel::Tick() {
    if (!TickValues()) return false;
    WriteAndRender();
    return true;
}

bool TExcelModel::TickValues() {
    // Nothing is scanned until TakeValues has marked the client connected.
    if (!fKRVComm || !fKRVComm->Connected()) return false;
    fKRVComm->DoScan();
    return TakeValues(false);
}

void TExcelModel::WriteCell(const TRCell& cell) {
    const TTagVal& t = *cell.ftag;
    switch (t.fMode) {
        case 1:
            fEngine.SetCellNumber(cell.sh, cell.rr, cell.cc, t.fDbl);
            break;
        case 2:
            fEngine.SetCellText(cell.sh, cell.rr, cell.cc, t.fStr);
            break;
        default:
            // Mode 0 writes an empty text, which blanks the cell.
            fEngine.SetCellText(cell.sh, cell.rr, cell.cc, std::string());
            break;
    }
}

void TExcelModel::WriteAndRender() {
    if (!fEngine.IsOpen()) return;
    // fFailed is set before the steps that may raise and cleared only after the render, so a raise
    // leaves it true.
    fFailed = true;
    for (auto& t : fTagVList)
        if (t->fbDirty) t->fbPending = true;
    for (const TRCell& cell : fCellList)
        if (cell.ftag->fbDirty) WriteCell(cell);
    fEngine.Recalc();
    Render();
    // Reached only when the recalculation and render succeeded; fbDirty itself is reset by the
    // next TakeTagValue.
    for (auto& t : fTagVList) t->fbPending = false;
    fFailed = false;
}

void TExcelModel::Render() {
    // An empty page clip leaves no image.
    if (fClip.width <= 0 || fClip.height <= 0) {
        fImage = {};
        return;
    }
    // The buffer is reallocated only when the clip's size changed.
    if (fImage.width != fClip.width || fImage.height != fClip.height) {
        fImage.width = fClip.width;
        fImage.height = fClip.height;
        fImage.pixels.assign(static_cast<size_t>(fClip.width) * fClip.height, 0);
    }
    // The page is white paper.
    std::fill(fImage.pixels.begin(), fImage.pixels.end(), 0xFFFFFFFFu);
    // The stride is width × 4 bytes, one 32-bit pixel per column.
    fEngine.Render(fClip.range,
                   {fImage.pixels.data(), fImage.width, fImage.height, fImage.width * 4});
}

}  // namespace krv
